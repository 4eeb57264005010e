# Single steps prompt before every command of a compiled body, inline words included, from the
# command after halt; resumed, the body runs on compiled with the same results.
autoexec off
option breakpoint on
proc work {n stop} {
  set s 0
  for {set i 0} {< $i $n} {incr i} {
    if {== $i $stop} { halt }
    incr s $i
  }
  set r [expr {$s * 2}]
  return "$s $r"
}
puts "before: [work 3 -1]"
puts "stepped: [work 3 1]"
puts "after: [work 3 -1]"
