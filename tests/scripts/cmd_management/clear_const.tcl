# const defines constants; clear removes the global variables but not the standard ones.
autoexec off
const c1 5
puts $c1
puts [catch {const c1 6}]
puts "<[const c1 7 -nocomplain]>"
puts $c1
puts [catch {set c1 8}]
set arr(a) 1
puts [catch {const arr 9 -nocomplain}]
puts [catch {const}]
proc local_const {} { const inside 3; return $inside }
puts [local_const]
proc try_clear {} { clear }
puts [catch {try_clear}]
set plain 1
set arr(b) 2
set "two words" 3
puts [clear -list]
puts [catch {set plain}]
puts [catch {set c1}]
puts [catch {set arr(a)}]
puts $pi
puts [clear -LIST]
set again 1
puts [clear]
