# A wrong number of words prints the table of arguments and stops the script.
puts "before"
proc onlyname
puts "not reached"
