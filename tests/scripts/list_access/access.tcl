# Reading lists: lindex, llength, lcount, lrange, lsearch, in/ni, lassign, lrand, unwrap.
set l {alpha {beta gamma} {} delta}
puts "lindex: [lindex $l 0] | [lindex $l 1] | <[lindex $l 2]> | [lindex $l end] | [lindex $l end-1]"
puts "nested: [lindex $l 1 1] [lindex $l {1 0}] [lindex {{x y}} 0] [lindex {x} 3]"
puts "outside: <[lindex $l 9]> <[lindex $l -1]>"
puts "llength: [llength $l] [llength {}] [llength {a {} b}]"
puts "lcount: [lcount $l]"
puts "lrange: [lrange $l 1 end] | [lrange $l 0 0] | [lrange $l 2 end]"
puts "lsearch: [lsearch $l delta] [lsearch $l d*] [lsearch -exact $l d*] [lsearch -all -inline {apple Banana cherry} *an*]"
puts "lsearch -nocase: [lsearch -nocase {apple Banana cherry} b*] -not: [lsearch -not -all {a b a} a]"
puts "in/ni: [in $l delta] [ni $l delta] [in $l DELTA -nocase] [in $l d*] [in $l d* -glob]"
puts "lassign: [lassign {1 2 3 4} first second] $first $second"
lassign {only} one two
puts "lassign short: $one $two"
puts "lrand: [lrand {same} -norepeat] [in {p q r} [lrand {p q r}]]"
puts "unwrap: [unwrap {  {a b}  }] <[unwrap {{}}]> [unwrap {{a} {b}}]"
