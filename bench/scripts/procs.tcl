# Procedure calls with default arguments and upvar.
proc add {varName {step 1}} {
    upvar $varName v
    set v [expr {$v + $step}]
}
proc twice {varName {step 2}} {
    upvar $varName t
    add t $step
    add t
}
set total 0
set i 0
while {[expr {$i < 100000}]} {
    twice total
    incr i
}
puts $total
