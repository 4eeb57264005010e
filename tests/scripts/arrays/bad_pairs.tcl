# An odd number of items is refused before anything is written.
array_set a {x 1 y}
puts "not reached"
