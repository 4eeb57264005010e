set x 5
puts $x
puts [set x]
= y 7
puts $y
variable z {a b}
puts $z
append s a b c
puts $s
puts [append s d -return]
set name x
puts $$name
puts ${z}
set a(k) v1
set a("j") v2
puts $a(k)
puts $a(j)
set i k
puts $a($i)
set {a(x y)} spaced
puts [set {a(x y)}]
puts [unset a(k)]
puts [unset nothing -nocomplain]
puts [unset -nocomplain y]
set g 1
puts [global g]
puts [uplevel {set g}]
static st 3
puts $st
setresult done
puts [setresult again]
puts [set - ignored]
