# The array command's subcommands on small arrays.
array set a {b1 one b2 two c three}
puts "size [array size a]"
puts "exists [array exists a] [array exists a(b1)] [array exists a(zz)] [array exists nope]"
puts "sorted [array sort a]"
puts "names [array sort a -names]"
puts "exact <[array get a b* -exact]>"
array setint n {9 10 3000000000}
puts "numeric [array sort n -numeric -reverse]"
array setint s {x y} {z} -base 5
puts "setint [array item s 5] [array item s 6] [array item s 7] [array size s]"
puts "blank [array blank bl 3 x -start 2] [array sort bl -names]"
puts "item <[array item a missing fallback]> <[array item nope k dflt -nocomplain]>"
puts "find [array find a two]"
set count 0
array foreach a value key {incr count; append seen $key}
puts "foreach $count [string length $seen]"
array set t {k {  pad  }}
array trim t
puts "trim <[array item t k]>"
array set c {k v} -const
array unset c -nocomplain
puts "const gone [array exists c]"
puts "unset [array unset a(b1) a(b2)] [array sort a -names]"
array walk n -integer
array frobnicate a
puts "not reached"
