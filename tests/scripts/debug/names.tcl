# type, chain, varname, swap.
puts [type abc]
puts [type 1.5]
puts [type {}]
puts [type 123456789012]
puts [type {{a b}}]
set plain 42
puts [type plain]
puts [type plain -var]
puts [type nosuch -var]
const K 1
puts [type K]
array set arr {a 1}
puts [type arr]
puts [type ::arr -var]
proc p {} { puts "global from a procedure: [type ::plain] [type plain]" }
p

set a b
set b c
puts [chain a]
puts [chain a -depth 1]
puts [chain a -depth 0]
puts [chain nosuch fallback]
puts "missing: [catch {chain nosuch}]"
# A cycle of names ends the walk.
set c a
puts [chain a]
set self self
puts [chain self]
set ref {$a}
puts [chain ref]

puts [varname ::abc(1)]
puts [varname abc]
puts <[varname {}]>
puts [varname x(y(z))]

set m 1
set n {two words}
swap m n
puts "$m|$n"
array set big {k v}
set s scalar
swap big s
puts "$big [array get s]"
puts "constant: [catch {swap m K}] $m"
puts "missing: [catch {swap m nosuch}]"
puts "count: [catch {swap m}]"
proc q {} {
    global m
    set local 9
    swap m local
    puts "in q: $m $local"
}
q
puts "after q: $m"
set lst {1 2 3}
array set el {x 10}
upvar 0 el(x) ex
puts "element: [catch {swap ex lst}] $el(x) $lst"
puts "element and array: [catch {swap ex arr}]"
set sc 5
swap ex sc
puts "element swapped: $el(x) $sc"
