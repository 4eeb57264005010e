# An exit inside the script of is_mod still ends the program, with its status.
puts "before: [is_mod 9 3 {error swallowed}]"
is_mod 10 5 {exit 3}
puts "not reached"
