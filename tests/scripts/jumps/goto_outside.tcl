puts before
goto nowhere
puts "not reached"
