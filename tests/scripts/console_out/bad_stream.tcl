puts "before"
puts a b c
puts "not reached"
