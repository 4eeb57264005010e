# The branches of ?: are values in every infix path: nothing in them runs as a command.
set a 5
set y {[exit 9]}
puts [calc $a > 1 ? "big" : "small"]
puts [calc $a < 1 ? "big" : "small"]
puts [calc $a > 1 ? $y : "small"]
puts [expr {$a > 1 ? $y : "small"}]
puts [calc $a > 1 ? [+ 2 3] : 0]
puts done
