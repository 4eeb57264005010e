# Sieve of Eratosthenes over an array.
set n 200000
set i 2
while {[expr {$i <= $n}]} {
    set prime($i) 1
    incr i
}
set i 2
while {[expr {$i * $i <= $n}]} {
    if {$prime($i)} {
        set j [expr {$i * $i}]
        while {[expr {$j <= $n}]} {
            set prime($j) 0
            set j [expr {$j + $i}]
        }
    }
    incr i
}
set count 0
set i 2
while {[expr {$i <= $n}]} {
    if {$prime($i)} {
        incr count
    }
    incr i
}
puts $count
