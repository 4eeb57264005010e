# Subscripts as words, as variables and as substitutions read the same elements.
set a(x) 1
set a(1,2) 2
set a(-1) 3
set a(a.b) 4
set a(k\\n) 5
set a(two\ words) 6
set i x
set j 1,2
set k {two words}
set n -1
puts "$a(x) $a(1,2) $a(-1) $a(a.b) $a($i) $a($j) $a($n) $a($k) $a( x )"
set b {k\n}
puts [catch {puts $a($b)}]
set e {}
puts [catch {puts $a($e)} msg]
puts [catch {puts $a(nokey)}]
set m 1
set c(2) two
puts $c([expr {$m + 1}])
