# The pointer commands: addresses as decimal numbers, reads through them, checked writes.
set x hello
set rec [addressof x]
puts "addressof reads back through the record: [ofaddress $rec]"
puts "strptr is addressofb: [== [strptr x] [addressofb x]] reads [ofaddressb [strptr x]]"
const K 5
puts "const: [catch {addressof K}] [catch {addressofb K}] [catch {ofaddressb K}]"
puts "missing: [catch {addressof nothere}] [catch {addressofb nothere}]"
puts "invalid: [catch {ofaddress 0}] [catch {ofaddress -5}] [catch {ofaddressb 0}] [catch {ofaddress 1}] [catch {ofaddressb 8}]"
struct s {a 4 b 4}
puts "struct: [catch {ofaddress s}] [catch {ofaddressb s}] [== [addressofb s] [lindex [struct elements s -value] 0]]"
set n 65
setb pv n 1
puts "setb from a variable: pointer [is_pointer pv], byte [ofaddressb pv 1], the variable now [string index $n 0]"
set w 305419896
setb pw w 4
puts "four bytes: [ofaddressb pw 4] [ofaddressb pw 2] [ofaddressb pw 1]"
puts "wider than the pointer allows: [catch {setb pv 5 8 -value}]"
puts "no address yet: [catch {setb fresh 5 -value}] [is_pointer fresh]"
set plain 1
puts "not a pointer: [catch {setb plain 5 -value}]"
puts "onto a const: [catch {setb K 5}]"
setb s.a 0x41 1 -value
setb s.b 0x44434241 -value
puts "into members: [-> s.a] [-> s.b] [ofaddressb s.b 4]"
setb s.a WXYZQ -value
puts "text into a member stops at its end: [-> s.a] [-> s.b]"
puts "sysfree: [sysfree x] <$x> [catch {sysfree nothere}] [catch {sysfree s}]"
