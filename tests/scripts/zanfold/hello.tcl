# A script that zanfold wraps: blank runs, trailing blanks and comments.
set greeting "hello"   


puts "$greeting world"	
set n 6
puts [expr {$n * 7}]
