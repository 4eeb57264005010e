# Long values pass from builder to result to word to variable without copies: every reader on
# the way still sees the whole value.
set a [string repeat x 100000]
puts "set: [string length $a] [string length [set b $a]] [string length $b]"
puts "nested: [string length [set c [string repeat y 70000]]] [string index $c 69999]"
proc local {} { set big [makestr 80000 z]; return [set big] }
puts "from a frame: [string length [local]] [string index [local] 0]"
proc last {} { set big [makestr 90000 q] }
set r [last]
puts "frame's last set: [string length $r] [string index $r 0]"
set d [string repeat ab 40000 -]
set e "<[set d]>"
puts "joined: [string length $e] [string range $e 0 3]"
set m [makestr 70000 k]
append m !
puts "then changed: [string length $m] [string index $m 70000] [string length [set m]]"
set n [makestr 70000 k]; set n short
puts "replaced: $n"
set s [slice [string repeat 0123456789 8000] 5]
puts "slice: [string length $s]"
set g(1) [string repeat w 70000]
puts "element: [string length $g(1)]"
