# return -code reaches the caller; break from a procedure ends the caller's loop.
autoexec off
proc brk {} { return -code break }
set i 0
while {< $i 10} { incr i; if {== $i 3} { brk } }
puts "loop ended at $i"
proc seven {} { return -code 7 x }
puts "code [catch {seven} r] result $r"
proc plain {} { return value; puts "not reached" }
puts [plain]
proc err {} { return -code error failed }
puts "code [catch {err} r] result $r"
