# Reading and writing members: lengths, zeroing, copies, clearing, removal.
struct s {a 4 b 4}
set addr [=> s.a hello]
puts "=> answers the address: [== $addr [addressofb s.a]] stored [-> s.a]"
=> s.a hi
puts "rest zeroed: [-> s.a] [string length [-> s.a]]"
=> s.a hello 2
puts "length 2: [-> s.a] and \$s.a reads the same: $s.a [struct item s.a] [struct set s.a]"
struct set s.b wxyz
puts "struct set: [-> s.b]"
setb s.a 0x41 1 -value
puts "setb one byte: [-> s.a]"
setb s.b WXYZQ -value
puts "setb text stops at the member: [-> s.b]"
puts "ofaddressb: [ofaddressb s.a 1] [ofaddress s.b]"
struct c8a {a 8}
struct c8b {a 8}
struct c12 {a 12}
=> c8a.a abcdefgh
puts "copy [struct copy c8b c8a] -> [-> c8b.a]"
puts "from an address: [struct copy c8b [addressofb c8a]]"
struct clear s
puts "clear: <[-> s.a]><[-> s.b]>"
=> s.a abcd
=> s.b efgh
struct clear s.b
puts "clear one member: <[-> s.a]><[-> s.b]>"
puts "<=> [<=> abc abd] [<=> b a] [<=> x x]"
struct unset s
puts "unset: [is_set s] [is_set s.a] [is_set s.b]"
struct unset c8a -nocomplain
set sx 5
struct sa {a 1}
struct sb {b 1}
struct unset s* -glob -nocomplain
puts "glob: [is_set sa] [is_set sb.b] [is_set sx]"
struct unset c* -glob
puts "glob with complaints passes over members: [is_set c8b] [is_set c12]"
