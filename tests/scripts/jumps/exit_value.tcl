exit 7
puts "not reached"
