# Keys and lines from standard input that is no terminal: the bytes as they come (an escape
# sequence stays bytes), a line for input, and Esc once the input has ended.
puts [inkey]
puts [getkey -integer -upper]
puts [getkey -integer]
puts [getkey]
puts [getkey -lower]
set line [input 40 -var k]
puts "$line|$k"
puts [waitkey 500]
puts [inkey]
set r [input 10 {old text} -var k]
puts "[string length $r]|$k"
puts [getkey -integer]
