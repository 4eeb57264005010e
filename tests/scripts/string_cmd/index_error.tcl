# An index outside the text fails and ends the script.
puts [string index abc 2]
puts [string index abc 3]
puts "not reached"
