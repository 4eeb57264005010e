# Building and editing lists; awkward elements keep their text.
puts "list: [list a {} {b c}] <[list]>"
lappend acc {a b} c
lappend acc {} {$x} {[y]} {{}}
puts "lappend: $acc"
puts "read back: [lindex $acc 2]|[lindex $acc 3]|[lindex $acc 4]|[lindex $acc 5]|[llength $acc]"
set x {a b c}
lset x 1 Z
puts "lset: $x"
lset x end {two words}
puts "lset end: $x [lindex $x end]"
set n {a {b c}}
lset n {1 0} Z
puts "lset nested: $n"
puts "lreplace: [lreplace {a b c} 1 1] | [lreplace {a b c} 1 1 x y] | [lreplace {a b c} -1 -1 x] | [lreplace {} 0 0 x]"
puts "lremove: [lremove {a b a} a] | [lremove {a b a} a -all] | [lremove {a b c} c]|"
set r {x y x}
lremove r x -var -all
puts "lremove -var: $r"
puts "lreverse: [lreverse {a {b c} {} d}]"
puts "lsort: [lsort {b a C}] | [lsort {b a C} -nocase] | [lsort {10 9 100} -integer] | [lsort -integer {3 1 2}] | [lsort {b a c} -decreasing]"
puts "lsort wide: [lsort {8589934592 4294967296 5} -integer]"
puts "join: [join {a b c} ,] | [join {a {b c} d} -] | [join {a {{b c} d} e} -]"
puts "split: [split a,b,,c ,] | [split {a b} {}] | [split a--b -- -literal] | [split abc {} -array chars] $chars(1)"
puts "range: [range a-e] [range e-a] [range 65-67] [range a-c -separator ,]"
