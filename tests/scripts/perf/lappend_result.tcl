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
