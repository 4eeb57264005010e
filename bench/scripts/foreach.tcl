# foreach over a large list.
set l {}
set i 0
while {[expr {$i < 200000}]} {
    lappend l $i
    incr i
}
set sum 0
foreach x $l {
    set sum [expr {$sum + $x}]
}
puts $sum
