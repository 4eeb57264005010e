# A counting loop with expr.
set i 0
set sum 0
while {[expr {$i < 1000000}]} {
    set sum [expr {$sum + $i}]
    incr i
}
puts $sum
