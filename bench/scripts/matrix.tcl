# Matrix product on nested lists: lindex reads of two matrices in turn, lset writes of a third.
set n 40
if {[info exists env(BENCH_N)]} { set n $env(BENCH_N) }
set a {}
set b {}
set c {}
set i 0
while {[expr {$i < $n}]} {
    set ra {}
    set rb {}
    set rc {}
    set j 0
    while {[expr {$j < $n}]} {
        lappend ra [expr {$i + $j}]
        lappend rb [expr {$i - $j}]
        lappend rc 0
        incr j
    }
    lappend a $ra
    lappend b $rb
    lappend c $rc
    incr i
}
set i 0
while {[expr {$i < $n}]} {
    set j 0
    while {[expr {$j < $n}]} {
        set s 0
        set k 0
        while {[expr {$k < $n}]} {
            set s [expr {$s + [lindex $a $i $k] * [lindex $b $k $j]}]
            incr k
        }
        lset c $i $j $s
        incr j
    }
    incr i
}
set t 0
foreach row $c {
    foreach x $row {
        set t [expr {$t + $x}]
    }
}
puts $t
puts [lindex [lindex $c end] end]
