# Appending after an edit in place sees the edited length, never the one before it.
set s "abc   "
trim s " " -var
append s y
puts "<$s>"
set t "hello world"
trimsuffix t world
append t there
puts "<$t>"
set p "prefix-body"
trimprefix p prefix-
lappend p tail
puts "<$p>"
set l "a b c   "
lcount l -var
lappend l d
puts "<$l>"
set m abcdef
mid m XY 3
append m !
puts "<$m> [string length $m]"
proc grow {name} {
    upvar $name v
    append v "++"
}
set g base
grow g
trimsuffix g +
grow g
puts "<$g>"
