set x y
set y z
set z end
puts $$x
puts $$$x
set {a b} spaced
puts ${a b}
set arr(1) one
set k 1
puts $arr($k)
set ref arr(1)
puts ${arr(1)}
set x {[puts injected]}
puts $x
set $x data
puts [set $x]
