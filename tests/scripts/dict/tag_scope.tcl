# A result is a dictionary only when the dict command that made it left it: a command that runs
# a script and sets a result of its own leaves plain text, so set makes a plain variable.
set n [cmdcount {dict create a 1 b 2}]
puts "cmdcount: [type n] [is_numeric $n]"
set rc [catch {dict append d k x}]
puts "catch: [type rc] $rc [dict get $d k]"
set rc2 [catch {dict create a 1 b 2} made]
puts "catch var: [type rc2] $rc2 <$made>"
set x [dict for {k v} {a 1} {dict create b 2}]
puts "dict for: [type x] <$x>"
set m [dict map {k v} {a 1 b 2} {dict create $k $v}]
puts "dict map: [type m] [dict size m]"
proc mk {} { set r [dict create p 1]; return done }
set p [mk]
puts "proc: [type p] $p"
set c [string length [dict create a 1 b 2]]
puts "bracket inside: [type c] $c"
set counter 0
set i [incr counter]
puts "incr: [type i]"
foreach j {1 2} { set y [catch {dict create a $j}]; puts "loop $j: [type y]" }
# The dict command's own result still makes a dictionary.
set own [dict create a 1 b 2]
puts "own: [type own] [dict size own]"
set merged [dict merge {a 1} {b 2}]
puts "merge: [type merged]"
