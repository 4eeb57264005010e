# A constant array keeps its elements: the write is refused and ends the script.
puts [array_set k x 1 y 2 -const]
puts $k(x)
set k(x) 9
puts "not reached"
