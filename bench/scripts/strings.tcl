# String building with append, read back with string index.
set s ""
set i 0
while {[expr {$i < 100000}]} {
    append s [expr {$i % 10}]
    incr i
}
set sum 0
set i 0
while {[expr {$i < 100000}]} {
    set sum [expr {$sum + [string index $s $i]}]
    incr i
}
puts [string length $s]
puts $sum
