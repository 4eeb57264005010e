# Dictionary variables and texts: building, reading, paths and the subcommands that make texts.
set d [dict create a 1 b {x y}]
puts "size [dict size d]"
puts "a=[dict get $d a] b=[dict get $d b]"
puts "no pairs: <[dict create]>"
set e [dict create]
puts "empty create leaves a plain empty value: [is_empty e] [dict exists e]"

# Paths: set exactly that path; a value that equals a key on the path is never taken for it.
dict set p a b 2
puts "p(a) [dict get $p a]"
dict set p a c 3
puts "p(a) [dict get $p a]"
puts [dict set p a b 5]
dict set p a b 5
puts "unchanged value stays single: [dict get $p a]"
dict set q k {x b b 2}
dict set q k b 7
puts "q(k) [dict get $q k]"
dict set q k c y z 1
puts "q(k c y z) [dict get $q k c y z] q(k) [dict get $q k]"
puts "no dictionary on the path: [catch {dict set q k x y 1}] [dict get $q k x]"
dict set q n {two words} v
puts "q(n) [dict get $q n]"
puts "path exists [dict exists q k c y z]/[dict exists q k c y nope]/[dict exists q k nope]/[dict exists q]"
puts "no dict [dict exists nothing a]"

# Reading texts.
puts [dict get {a {b 1}} a b]
puts [dict item {Aa 1 b 2} aa none -nocase]/[dict item {a 1 b 2} z none]/[dict item {apple 1} a* - -glob]
puts [dict keys {Alpha 1 beta 2} a*]|[dict values {Alpha 1 beta {} gamma {3 4}}]
puts [dict filter {a {b {c deep}}} a b c]

# Texts built from several inputs: a key once, the last value given wins.
set m [dict merge {a 1} {a 2 b 3}]
puts "merged a=[dict get $m a] b=[dict get $m b] size [dict size m]"
set r [dict replace {a 1 b 2} b 20 c 30]
puts "replaced b=[dict get $r b] c=[dict get $r c]"
set r [dict remove {a 1 b 2 c 3} b]
puts "removed [dict size r] [dict exists r b]"
puts "remove nothing: [dict remove {a 1}]"

# Growing entries.
puts [dict append f k x y]
puts [dict append f k " z"]
dict lappend g k one {two three}
dict lappend g k four
puts "g(k) [dict get $g k] count [llength [dict get $g k]]"
dict unset g k
puts "after unset [dict size g]"
set h [dict create a 1 b 2 c 3]
puts "cleared [dict clear h] size [dict size h]"
puts "text size [dict size {a 1 b 2}]"
