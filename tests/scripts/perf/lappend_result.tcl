# lappend's result is the list, whatever runs after it.
set l {}
lappend l a
puts [lappend l {b c}]
set r [lappend l d]
puts $r
proc grow {} {
    set local {}
    lappend local x y
}
puts [grow]
lappend l e
set l {}
puts "after reset: '[lappend l z]'"
catch {lappend l q} res
puts $res
lappend l w
set n 1
puts $l
# A command after lappend gives its own result, also when it writes the result in place.
proc after_lappend {} {
    set l {}
    set i 5
    lappend l a b
    incr i
}
puts [after_lappend]
proc set_after {} {
    set l {}
    lappend l a b
    set k 7
}
puts [set_after]
