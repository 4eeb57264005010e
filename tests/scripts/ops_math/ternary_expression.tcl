# With the expression option on, the condition goes through the expression engine.
option expression on
? {1 > 0} {set r 1} {set r 2}
puts $r
? {2*3 == 7} {set r 1} : {set r 2}
puts $r
