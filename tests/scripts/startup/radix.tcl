# Literals in hexadecimal, binary and octal reach the commands as decimal; quoted ones stay.
puts [+ 0x10 &b11]
puts [+ &HFF 0o17]
puts "0x10 stays"
set n x0x10
puts $n
