# Slices of one long text taken with string range, the end computed by a bracketed expr.
set n 40000
if {[info exists env(BENCH_N)]} { set n $env(BENCH_N) }
set s {}
set i 0
while {[expr {$i < $n / 10 + 1}]} {
    append s abcdefghij
    incr i
}
set sum 0
set p 0
while {[expr {$p < $n}]} {
    set piece [string range $s $p [expr {$p + 7}]]
    set sum [expr {$sum + [string length $piece]}]
    incr p
}
puts $sum
