# Fast paths of the core keep their answers: command lookup, results, integer operators,
# variable values, frames and big arrays.
proc later {} { return first }
puts [later]
puts [::later]
proc other {} { return other }
puts [other]
puts [later]

# Results of every size, one after the other.
set long [string repeat abcdefghij 100]
puts [string length $long]
set short [expr {1 + 2}]
puts $short
set long2 [string repeat z 5000]
puts [string length $long2]
puts [expr {$short * 2}]

# Integer operators on plain texts, and texts the shortcut leaves to the operator commands.
puts [expr {999999999999999999 + 1}]
puts [expr {-999999999999999999 - 1}]
puts [expr {9223372036854775807 + 1}]
puts [expr {3037000500 * 3037000500}]
puts [expr {007 + 1}]
puts [expr {-0 + 5}]
puts [expr {0 - 0}]
puts [expr {1.5 + 1}]
puts [expr {10 < 9}]
puts [expr {-3 <= -3}]
puts [expr {abc == abc}]
puts [expr {2 != 2}]

# A variable that shrinks and grows in place.
set v $long
set v x
puts $v
set v $long2
puts [string length $v]
set v [string range $v 0 2]
puts $v

# Frames: recursion, arguments and links.
proc fibonacci {n} {
    if {[expr {$n < 2}]} { return $n }
    return [expr {[fibonacci [expr {$n - 1}]] + [fibonacci [expr {$n - 2}]]}]
}
puts [fibonacci 15]
proc bump {name {by 1}} {
    upvar $name x
    set x [expr {$x + $by}]
}
proc twice {name} {
    upvar $name t
    bump t 10
    bump t
}
set total 5
twice total
puts $total

# A big array grows and keeps every element.
set i 0
while {[expr {$i < 60000}]} {
    set big($i) [expr {$i * 2}]
    incr i
}
puts [array size big]
puts $big(0)
puts $big(59999)
puts $big(31337)
