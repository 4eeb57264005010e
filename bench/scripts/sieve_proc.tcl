# Sieve of Eratosthenes over an array local to a procedure.
proc sieve {n} {
    for {set i 2} {[expr {$i <= $n}]} {incr i} { set prime($i) 1 }
    for {set i 2} {[expr {$i * $i <= $n}]} {incr i} {
        if {$prime($i)} {
            for {set j [expr {$i * $i}]} {[expr {$j <= $n}]} {incr j $i} { set prime($j) 0 }
        }
    }
    set count 0
    for {set i 2} {[expr {$i <= $n}]} {incr i} {
        if {$prime($i)} { incr count }
    }
    return $count
}
set n 200000
if {[info exists env(BENCH_N)]} { set n $env(BENCH_N) }
puts [sieve $n]
