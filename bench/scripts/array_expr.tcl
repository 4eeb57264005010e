# Array elements with variable subscripts read inside braced expr, in a loop.
set n 2000
set i 0
while {[expr {$i < $n}]} {
    set a($i) [expr {$i * 3 % 17}]
    set b($i) [expr {$i % 5}]
    incr i
}
set sum 0
set round 0
while {[expr {$round < 40}]} {
    set i 1
    while {[expr {$i < $n}]} {
        set sum [expr {$sum + $a($i) * $b($i) - $a([expr {$i - 1}])}]
        incr i
    }
    incr round
}
puts $sum
