? {> 1 0} {set r 1} {set r 2}
puts $r
? 0 {set r 1} : {set r 2}
puts $r
? {< 2 1} {set r 3} {set r 4}
puts $r
puts [? {+ 0 0.5} {+ 1 1} {+ 2 2}]
