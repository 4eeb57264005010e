# Recursion and calls: Ackermann, Takeuchi, and counters reached through upvar and uplevel.
proc ack {m n} {
    if {[expr {$m == 0}]} { return [expr {$n + 1}] }
    if {[expr {$n == 0}]} { return [ack [expr {$m - 1}] 1] }
    return [ack [expr {$m - 1}] [ack $m [expr {$n - 1}]]]
}
proc tak {x y z} {
    if {[expr {$y >= $x}]} { return $z }
    return [tak [tak [expr {$x - 1}] $y $z] [tak [expr {$y - 1}] $z $x] [tak [expr {$z - 1}] $x $y]]
}
proc bump {name by} {
    upvar 1 $name v
    incr v $by
}
proc twice {name} {
    uplevel 1 [list bump $name 1]
    bump $name 2
}
set n 2000
if {[info exists env(BENCH_N)]} { set n $env(BENCH_N) }
puts [ack 2 [expr {$n / 10}]]
puts [tak 18 12 6]
set total 0
for {set i 0} {[expr {$i < $n * 20}]} {incr i} { twice total }
puts $total
