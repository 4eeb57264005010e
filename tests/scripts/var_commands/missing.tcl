set a(1) one
puts [set a(1)]
puts [unset a(2) -nocomplain]
set x y
puts [append x z -return]
set missing
puts "not reached"
