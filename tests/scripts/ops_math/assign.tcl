# Compound assignment and the increment family write the variable; a literal stores nothing.
set x 2
+= x 1.5
puts $x
set n 3
-= n 5 -unsigned
puts $n
puts [+= 5 3]
set i 9
incr i
puts $i
++ i 5
puts $i
-- i
puts $i
puts [+++ i]
puts $i
puts [incr 5]
set k "0x10"
+= k 1
puts $k
set a(k) 255
incr a(k) 1 -width 8
puts $a(k)
# A link reaches its target.
set total 1
upvar 0 total sum
+= sum 41
puts $total
incr sum
puts $total
