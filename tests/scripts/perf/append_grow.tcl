# A text and a list built by many appends read back whole and in pieces.
set s ""
set i 0
while {[expr {$i < 3000}]} {
    append s [expr {$i % 10}]
    incr i
}
puts [string length $s]
puts [string index $s 0][string index $s 9][string index $s 2999]
append s x y z
puts [string index $s 3002]
puts [catch {string index $s 3003}]
set t ""
append t a b
append t "" c
puts $t
set l {}
set i 0
while {[expr {$i < 2000}]} {
    lappend l $i "w $i"
    incr i
}
puts [llength $l]
puts [lindex $l 3999]
puts [string length [lappend l end]]
puts [lindex $l end]
