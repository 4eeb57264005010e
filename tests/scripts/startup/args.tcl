# The script's argument list: argv0 and argv(0) name the script, the rest are the arguments.
puts "argc=$argc argv0=$argv0"
puts "argv(0)=$argv(0)"
puts "argv(1)=$argv(1)"
puts "argv(2)=$argv(2)"
puts "argv(3)=$argv(3)"
puts "quote=$argv(4)"
