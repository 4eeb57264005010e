# The variable tests.
set a(x) ""
set a(y) 1
puts "is_empty: [is_empty a(x)] [is_empty a(y)] [is_empty a(z)] [is_empty nothere] [is_empty {}] [is_empty a]"
set none(k) 1
unset none(k)
set blank ""
set d [dict create]
set full [dict create k v]
puts "is_empty of values: [is_empty blank] [is_empty full] [is_empty none]"
stack create st 3
puts "is_empty of a stack: [is_empty st] [stack push st x] [is_empty st]"
set xy 1
puts "is_set: [is_set x y] [is_set xy] [is_set nothere] [is_set a(y)] [is_set a(Y)] [is_set -nocase a(Y)] [is_set ::xy]"
puts "info exists: [info exists xy] [info exists nothere]"
const K 5
puts "is_const: [is_const K] [is_const xy] [is_const nothere] [is_const]"
puts "is_null: [is_null {}] [is_null x]"
puts "is_numeric: [is_numeric 12] [is_numeric -1.5] [is_numeric 1.2.3] [is_numeric abc] [is_numeric {}]"
proc counter {} { static n 0; incr n; return [is_static n] }
puts "is_static: [counter] [is_static xy]"
puts "is_pointer: [is_pointer xy] [is_pointer {}] [catch {is_pointer nothere}]"
set q 7
set p q
puts "item: [item $p] [item nothere dflt] [item {} dflt -literal] <[item {} -literal]> [item abc -literal] <[item nothere]>"
puts "sizeof: [sizeof char] [sizeof BYTE] [sizeof short] [sizeof int] [sizeof long] [sizeof float] [sizeof Double] [sizeof int64]"
