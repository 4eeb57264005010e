# Recursive Fibonacci through a procedure.
proc fibonacci {n} {
    if {[expr {$n < 2}]} {
        return $n
    }
    return [expr {[fibonacci [expr {$n - 1}]] + [fibonacci [expr {$n - 2}]]}]
}
puts [fibonacci 25]
