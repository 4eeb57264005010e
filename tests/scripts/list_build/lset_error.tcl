# A failing lset reports and ends the script.
set x {a b c}
puts "before: $x"
lset x 5 Z
puts "not reached"
