# Tracing and the stack trace watch commands one by one: compiled bodies take the general path
# while they are on, from the next command, and give the same results and counts as without.
autoexec off
proc work {n} {
  set s 0
  for {set i 0} {< $i $n} {incr i} { incr s $i }
  if {> $s 0} { set r pos } else { set r zero }
  return "$s [expr {$s * 2}] $r"
}
puts "plain:  [work 3]"
trace add set
trace add incr
trace add expr
trace add if
puts "traced: [work 3]"
trace remove *
puts "after:  [work 3]"

# Switched on and off between two iterations of a compiled loop.
proc spin {} {
  set k 0
  while {< $k 4} {
    incr k
    if {== $k 2} { trace add incr }
    if {== $k 3} { trace remove * }
  }
  return $k
}
puts "spin: [spin]"

# Every command traced, a call with a nested call and an early return.
proc inner {x} { if {== $x 1} { return one }; return other }
proc outer {} { set a [inner 1]; set b [inner 2]; return "$a $b" }
trace add *
outer
trace remove *
puts "outer: [outer]"

# The stack trace shows the commands running when an error leaves a compiled body.
proc failing {n} {
  foreach x {a b} {
    if {== $n 2} { set y [expr {$n / 0}] }
  }
  return ok
}
proc calling {n} { set r [failing $n]; return $r }
puts [calling 1]
option stacktrace on
puts [calling 1]
puts [catch {calling 2}]
option stacktrace off
puts [catch {calling 2}]
puts [calling 1]
