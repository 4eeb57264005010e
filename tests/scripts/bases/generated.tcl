puts "<[makestr 3]> <[makestr 0]> [makestr 4 x] <[makestr 4 NUL]> <[makestr 2 nul]> [makestr 3 xyz]"
puts "[makestr 4 -- v] <$v>"
set w abc
makestr 2 * w
puts "<$w>"
set a(1) 1
puts [catch {makestr 2 x a}]
set r [randomstr 8 3]
puts "[string length $r] [is_digit $r]"
