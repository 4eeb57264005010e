# A loop reads the same names again and again while what they name changes under it: a new
# record of the name, a link in its place, a changed target, the name gone.
set outer first
proc walk_names {} {
    set v a
    set seen {}
    for {set i 0} {[expr {$i < 6}]} {incr i} {
        lappend seen "$v/[expr {"$v"}]"
        switch $i {
            0 { unset v; set v b }
            1 { unset v; upvar 1 outer v }
            2 { uplevel 1 {set outer second} }
            3 { unset v; set v c }
            4 { set v d }
            default {}
        }
    }
    return $seen
}
puts [walk_names]
set t 1
set log {}
for {set k 0} {[expr {$k < 4}]} {incr k} {
    lappend log [expr {$t * 10}] $t
    if {[expr {$k == 1}]} { unset t; set t 7 }
    if {[expr {$k == 2}]} { unset t; array set t {a 1}; set log [concat $log array]; unset t; set t 9 }
}
puts $log
proc again {n} { return [expr {$n * 2}] }
puts [list [again 1] [again 2] [again 3]]
