# Arguments reach the script the same way through the batch file.
puts "argc $argc"
puts "first $argv(1)"
puts "second $argv(2)"
