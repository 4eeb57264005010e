# The variable operators of big write the script's variables through the host.
lib moxel_bignum
set x 10
puts "+=: [big += x 5] $x"
puts "new: [big += y 2] $y"
set x 7
puts "-=: [big -= x 10] $x"
puts "*=: [big *= x 123456789012345678901234567890] $x"
puts "/=: [big /= x -7] $x"
set m 12
puts "^=: [big ^= m 10] $m  &=: [big &= m 255 4] $m  |=: [big |= m 1] $m"
set n 41
puts "++: [big ++ n] $n  --: [big -- n] [big -- n] $n"
# The variable takes the new value wherever it lives: in a procedure, through upvar and global.
proc bump {name} {
    upvar $name v
    big += v 1000000000000000000000
    set local 5
    big *= local 3
    return $local
}
set g 1
puts "upvar: [bump g] $g"
proc viaglobal {} { global counter; big ++ counter; return $counter }
set counter 99
puts "global: [viaglobal] $counter"
# A failed operation leaves the variable as it was.
set keep 5
puts "bad operand: [catch {big += keep 12x} m] $keep <$m>"
puts "not a number inside: [catch {big += word 1}] [catch {set word abc; big += word 1} m] $word <$m>"
const c 5
puts "constant: [catch {big += c 1} m] $c <$m>"
# The value an operator wrote is an ordinary value: its length and what reads it agree.
set z 9
big += z 999999999999999999999999999991
puts "[string length $z] [string index $z 0] [big == $z 1000000000000000000000000000000]"
append z 0
puts $z
set arr(k) 1
puts "array: [catch {big += arr 2} m] <$m> $arr(k)"
# An element is updated in its array (no scalar named "arr(k)"), on every operator, and a new
# element is made by +=.
puts "element: [big += arr(k) 1] [big *= arr(k) 10] [big -= arr(k) 5] $arr(k) [big += arr(new) 7]"
puts "names: [lsort [array names arr]] [info exists {arr(k)}] $arr(new)"
set i k
puts "computed: [big += arr($i) 100] $arr(k)"
puts "missing element: [catch {big -= arr(none) 1} m] [info exists arr(none)]"
