# Short procedures calling each other: default arguments, upvar links, results passed up.
proc clamp {v {lo 0} {hi 1000}} {
    if {[expr {$v < $lo}]} { return $lo }
    if {[expr {$v > $hi}]} { return $hi }
    return $v
}
proc bump {name {by 1}} {
    upvar $name var
    set var [expr {$var + $by}]
}
proc step {name k} {
    upvar $name acc
    bump acc [clamp [expr {$k % 7}] 1 5]
    bump acc
    return $acc
}
proc mix {a b {c 3}} {
    return [expr {($a * $c + $b) % 1000}]
}
set total 0
set i 0
while {[expr {$i < 60000}]} {
    step total $i
    set total [mix $total $i]
    incr i
}
puts $total
