puts start
die "bye\tnow" -code 2
puts "not reached"
