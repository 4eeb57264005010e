# Conditions and switch patterns that read array elements with variable subscripts.
for {set k 0} {< $k 6} {incr k} { set v($k) [* $k 10] }
set w(1,2) 12
set one 1
set two 2
set y {[exit 9]}
set v($y) data

# The same loops with script conditions and with expression conditions.
proc loops {} {
    global v w one two
    set k 0
    set seen {}
    while {[< $v($k) 30]} { lappend seen $v($k); incr k }
    set total 0
    for {set k 0} {[< $k 6]} {incr k} { set total [+ $total $v($k)] }
    set n 0
    if {[== $w($one,$two) 12]} { set n $w($one,$two) }
    return "while {$seen} for $total if $n"
}
proc loops_expr {} {
    global v w one two
    set k 0
    set seen {}
    while {$v($k) < 30} { lappend seen $v($k); incr k }
    set total 0
    for {set k 0} {$k < 6} {incr k} { set total [expr {$total + $v($k)}] }
    set n 0
    if {$w($one,$two) == 12} { set n $w($one,$two) }
    set d 0
    do { incr d } {$v($d) < 40}
    return "while {$seen} for $total if $n do $d"
}
puts [loops]
option expression on
puts [loops_expr]
puts "data [if {$v($y) == "data"} {set _ yes} else {set _ no}]"
puts "code [catch {if {$v($one$two) > 0} {set _ yes}} msg]"
option expression off

# switch: a pattern that is one reference reads as a word reads it; one that names nothing
# gives no case; a subscript that cannot be substituted ends the switch with code 1.
proc two {} { return 2 }
set k 3
foreach value {30 12 20 7} {
    puts "$value -> [switch $value {
        $v(99) {set _ never}
        $v($k) {set _ element}
        $w($one,$two) {set _ pair}
        $v([two]) {set _ bracket}
        default {set _ other}
    }]"
}
puts [switch data {$v($y) {set _ data} default {set _ other}}]
puts [switch -eval 31 {{$v($k) + 1} {set _ eval} default {set _ other}}]
puts "code [catch {switch 5 {$v($nothing) {set _ never} default {set _ other}}} msg]"
