# Loop bodies, branches and procedure bodies that end in lappend: what each command gives back
# is the list as it stood, on every path, whoever runs the command.
set l {}
set r [for {set i 0} {< $i 3} {incr i} { lappend l $i }]
puts "for: <$r> <$l>"
set l {}
puts "foreach: <[foreach x {a b c} { lappend l $x }]> <$l>"
set l {}
puts "loop: <[loop i 1 3 { lappend l $i }]> <$l>"
set l {}
puts "count loop: <[loop 2 { lappend l x }]> <$l>"
set l {}
set n 0
puts "while: <[while {< $n 2} { incr n; lappend l $n }]> <$l>"
set l {}
puts "do: <[do { lappend l d } while {< [llength $l] 2}]> <$l>"
set l {}
puts "floop: <[floop f 1 2 { lappend l $f }]> <$l>"
# break leaves the body's last result standing.
set l {}
puts "break: <[foreach x {1 2 3} { lappend l $x; if {== $x 2} { break } }]> <$l>"
# A branch of if hands the list on; the list changes later, the earlier result does not.
set l {}
set r [if 1 { lappend l a b }]
lappend l c
puts "if: <$r> <$l>"
set r [if 0 { } else { lappend l e }]
puts "else: <$r>"
# Procedure bodies: a global appended to, and a local that goes with the frame.
proc add {x} { global g; lappend g $x }
set g {}
set r [add 1]
add 2
puts "global: <$r> <$g>"
proc local {} { set q {}; foreach x {p q} { lappend q $x } }
puts "local: <[local]>"
proc nested {} { set q {}; for {set i 0} {< $i 2} {incr i} { if 1 { lappend q $i } } }
puts "nested: <[nested]>"
# Called by other commands rather than by the evaluator: the result is text when it comes back.
set g {}
puts "lmap: <[lmap {v { lappend ::g $v }} {1 2}]>"
puts "apply: <[apply {{y} { global g; lappend g $y }} z]>"
puts "catch: [catch { foreach x {k} { lappend g $x } } res] <$res>"
# The standing list is read after the variable is unset and set again.
set h {}
set r [foreach x {1 2} { lappend h $x }]
unset h
set h other
puts "unset: <$r> <$h>"
# Many appends in loops and procedures stay whole.
set big {}
for {set i 0} {< $i 100000} {incr i} { if 1 { lappend big $i } }
proc addbig {x} { global big2; lappend big2 $x }
set big2 {}
loop i 0 99999 { addbig $i }
puts "big: [llength $big] [lindex $big end] [llength $big2] [lindex $big2 end]"
