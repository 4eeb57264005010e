# Counting loops, their variables after the end, and the body-first for.
loop i 1 3 { puts "loop $i" }
puts "after loop: $i"
loop i 3 1 { puts "down $i" }
loop 2 { puts "counted" }
floop x 1 0 0.25 { puts "floop $x" }
for {set i 10} {< $i 3} {incr i} { puts "for runs once: $i" }
set i 0
while {< $i 3} { puts "while $i"; incr i }
while {set z 0.0} { puts never }
set i 0
do { incr i; puts "do $i" } while {< $i 2}
puts "do until: [do { puts body } until {set y 1}]"
foreach {a b} {1 2 3} { puts "pair <$a> <$b>" }
foreach a {1 2 3} b {x} { puts "lists $a $b" }
foreach x {1 2 3 4} { if {== $x 2} {continue}; puts "pass $x" }
puts [lmap {x {* $x $x}} {1 2 3}]
