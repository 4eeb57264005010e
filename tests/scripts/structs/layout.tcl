# Struct layouts: sizes, members in order without padding, the three field-list forms.
set A [struct s {a 4 b 8}]
puts "size [struct size s] elements <[struct elements s]> sizes <[struct elements s -size]>"
set v [struct elements s -value]
puts "a at the block: [== [lindex $v 0] $A], b four bytes on: [== [lindex $v 1] [+ $A 4]]"
puts "root reads as [set s], members are pointers: [is_pointer s.a] [is_pointer s]"
struct lines {a 4
b 8}
struct groups {{a 4} {b 8}}
puts "same layouts: <[struct elements lines -size]> <[struct elements groups -size]>"
struct odd {a 4 b}
puts "odd tokens make one field: <[struct elements odd]> [struct size odd]"
struct big 16 {a 4}
puts "requested size: [struct size big] <[struct elements big]>"
struct create tabs "x\t2\ny\t3"
puts "tabs: <[struct elements tabs -size]>"
struct create init {a 4 b 4} -init abcdef
puts "init: [-> init.a] [-> init.b]"
new s t
puts "new: <[struct elements t]> [struct size t] <[-> t.a]>"
puts "sizeof: [sizeof float] [sizeof int] [sizeof char] [sizeof short] [sizeof int64]"
proc inproc {} { struct local {f 4}; => local.f data; return [-> local.f] }
puts "a procedure's struct: [inproc], gone after: [is_set local] [is_set local.f]"
struct ::g {n 4}
proc viaglobal {} { global g; => g.n glob; return "[-> g.n] [set g.n] $::g.n" }
puts "through global: [viaglobal]"
proc viaupvar {} { upvar ::g.n m; return $m }
puts "a member through upvar: [viaupvar]"
