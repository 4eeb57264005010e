# Labelled blocks: backward goto, gosub pairs, break, variables in labels.
goto_block {start {set i 0} loop {incr i; if {< $i 3} {goto loop}} end {puts "counted to $i"}}
goto_block {a {puts 1} gosub c b {puts 2} c {puts 3}}
goto_block {a {puts "in a"; goto END} b {puts "not b"} end {puts "at $this"}}
set where there
goto_block {a {goto there} b {puts "not b"} $where {puts "label from a variable: $this"}}
goto_block {a {puts before; break} b {puts "not b"}}
sub greet { puts "hello from sub" }
gosub greet
puts [. hello]
set v xyz
puts [. v -var]
puts [catch {goto_block {a {goto nowhere}}}]
puts [catch {goto_block {x}}]
puts [catch {gosub nothere}]
puts [catch {sub {} {x}}]
