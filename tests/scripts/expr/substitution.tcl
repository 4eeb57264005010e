# Substituted values are operands: data never becomes code.
set x 5
set a(k) 3
set y {[exit 9]}
puts [expr {$y == "x"}]
puts [expr {$y}]
puts [expr x]
puts [expr {$x * $a(k) + ${x}}]
puts [expr {"v$x" == "v5"}]
set n 0
puts [expr {[incr n] + [incr n] * 10}]
puts $n
set d 0
puts [expr {$d != 0 ? 10 / $d : -1}]
# Unbraced words are substituted twice, as written.
set e {$x+1}
puts [expr $e]
puts [calc $x*2]
