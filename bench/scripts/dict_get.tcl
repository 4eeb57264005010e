# Reads of a dictionary variable by key in a loop.
set n 1000
if {[info exists env(BENCH_N)]} { set n $env(BENCH_N) }
set d [dict create k0 0]
set i 1
while {[expr {$i < $n}]} {
    dict set d k$i [expr {$i * 3}]
    incr i
}
set sum 0
set r 0
while {[expr {$r < 4}]} {
    set i 0
    while {[expr {$i < $n}]} {
        set sum [expr {$sum + [dict get $d k$i]}]
        incr i
    }
    incr r
}
puts $sum
puts [dict size $d]
