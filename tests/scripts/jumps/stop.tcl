puts before
stop
puts "not reached"
