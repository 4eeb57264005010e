# A list built with lappend and sorted as integers.
set l {}
set i 0
set x 12345
while {[expr {$i < 100000}]} {
    set x [expr {($x * 1103515245 + 12345) % 2147483648}]
    lappend l [expr {$x % 1000000}]
    incr i
}
set s [lsort -integer $l]
puts [llength $s]
puts [lindex $s 0]
puts [lindex $s 99999]
