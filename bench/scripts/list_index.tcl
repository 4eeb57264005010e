# One long list read by index, its length in the loop condition.
set n 200000
if {[info exists env(BENCH_N)]} { set n $env(BENCH_N) }
set l {}
set i 0
while {[expr {$i < $n}]} {
    lappend l [expr {$i % 97}]
    incr i
}
set sum 0
set i 0
while {[expr {$i < [llength $l]}]} {
    set sum [expr {$sum + [lindex $l $i]}]
    incr i
}
puts $sum
