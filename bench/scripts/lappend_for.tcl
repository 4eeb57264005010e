# Lists grown by lappend at the end of for bodies, of branches and of procedure bodies.
set l {}
for {set i 0} {[expr {$i < 300000}]} {incr i} {
    lappend l $i
}
set m {}
foreach x $l {
    if {[expr {$x % 2}]} { lappend m $x }
}
proc add {x} {
    global g
    lappend g $x
}
set g {}
for {set i 0} {[expr {$i < 200000}]} {incr i} {
    add $i
}
puts "[llength $l] [llength $m] [llength $g]"
