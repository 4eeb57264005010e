# Every host routine as the test plug-in calls it.
lib moxel_ptest_bare -nocomplain
set x hello
puts "get: [ptest_getvar x] / [ptest_getvar nosuch]"
puts "set: [ptest_setvar y 42] $y"
puts "append: [ptest_append a b c]"
puts "frame: [ptest_frame 0]"
puts "find: [expr {[ptest_find puts] > 0}] [ptest_find no_such_command]"
puts "command: [ptest_command puts] <[ptest_command no_such]>"
puts "split: [ptest_split {a {b c} "d e" {}}]"
puts "result: [ptest_result abcdef 3]"
puts "alloc: [ptest_alloc x {new value}] $x"
set arr(k) v
puts "array: [ptest_array_get arr k] [ptest_array_get arr nokey] [ptest_array_set arr k2 v2] $arr(k2)"
puts "strings: [ptest_strings p {q r} s]"
puts "unset: [ptest_unset y] [catch {set y}] [ptest_unset y]"
ptest_assign z 9
puts "assign: $z [ptest_assign z]"
puts "eval: [ptest_eval {+ 1 2}] subst: [ptest_subst {x=$x}]"
puts "no _lib_init: [ptest_inits]"
proc inside {} { set local 5; return "[ptest_getvar local] [ptest_frame 1]" }
puts "in a procedure: [inside]"
puts "throw: [catch {ptest_throw}]"
puts "wrong args: [catch {ptest_args} m] $m"
puts "unload without _lib_cleanup: [lib moxel_ptest_bare -unload]"
