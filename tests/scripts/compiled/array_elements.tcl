# Array elements written as name($key) and read as $name($key) on every path: the word, braced and
# unbraced expr, let, if conditions, eval, in procedures (slots) and at top level; and each way
# the record behind the name can change while a body runs.
autoexec off

proc readers {} {
  set k 3
  set a($k) 7
  set a(x) abc
  set out [list $a($k) [expr {$a($k) + 1}] [expr $a($k) * 2] [eval {set a($k)}]]
  let y = $a($k) + 10
  lappend out $y
  if {$a($k)} { lappend out taken }
  set a($k) 0
  if {$a($k)} { lappend out wrong } else { lappend out else }
  set a($k) -2
  if {$a($k)} { lappend out negative }
  set a($k) 0.0
  if {$a($k)} { lappend out wrong } else { lappend out zero-real }
  # A value that is no number: the condition runs it as a command.
  set a($k) list
  if {$a($k)} { lappend out wrong } else { lappend out command }
  lappend out [catch {if {$a(missing)} {}} m] [catch {set a(missing)}]
  return $out
}
puts "readers: [readers]"

# Keys that set cleans or cuts, and values of every kind, stored the handler's way.
proc keys {} {
  set out {}
  set open [format %c 40]
  set close [format %c 41]
  foreach key [list a${open}b a${close}b "q\"" {x\ y} {""} 5 -1 007 abc_1] {
    set a(seed) 0
    lappend out [catch {set a($key) v}] [lsort [array names a]]
    unset a
  }
  set a(1) 1
  set e {}
  lappend out [catch {set a($e) v} m] [lsort [array names a]]
  set v [list x {y z}]
  set a(1) $v
  lappend out $a(1) [llength $a(1)]
  set a(1) [string repeat x 300]
  lappend out [string length $a(1)] [string length [set a(1) [string repeat y 70000]]]
  return $out
}
puts "keys: [keys]"

# The record behind the name changes while the loop runs.
proc invalidate {} {
  set out {}
  foreach i {0 1 2 3 4 5} {
    set a($i) $i
    if {[expr {$i == 2}]} { unset a }
    if {[expr {$i == 4}]} { unset a(3) }
  }
  lappend out [lsort [array names a]]
  foreach i {0 1 2 3} {
    set b($i) $i
    if {[expr {$i == 1}]} { array unset b }
    if {[expr {$i == 2}]} { array set b {x 1 y 2} }
  }
  lappend out [lsort [array names b]]
  set c(0) local
  foreach i {0 1 2} {
    set c($i) $i
    if {[expr {$i == 1}]} { unset c; upvar 1 outer c }
  }
  lappend out [lsort [array names c]]
  set g(0) local
  foreach i {0 1 2} {
    if {[expr {$i == 1}]} { unset g; global g }
    set g($i) p$i
  }
  lappend out [lsort [array names g]]
  # A plain value in the array's place, then a constant.
  set d(0) 0
  unset d
  set d plain
  lappend out [catch {set d(1) 1} m] $d
  return $out
}
set outer(seed) top
set g(seed) global
puts "invalidate: [invalidate]"
puts "outer: [lsort [array names outer]] $outer(2)"
puts "global: [lsort [array names g]]"

# Each call of a recursion has its own array.
proc depth {n} {
  set a($n) $n
  if {[expr {$n > 0}]} { depth [expr {$n - 1}] }
  set a(x) $n
  return [lsort [array names a]]
}
puts "recursion: [depth 3]"

# The procedure is redefined while it runs: the running body keeps its array.
proc changing {} {
  for {set i 0} {[expr {$i < 3}]} {incr i} {
    set a($i) $i
    if {[expr {$i == 1}]} { lappend a(r) [catch {proc changing {} { return new }}] }
  }
  return [lsort [array names a]]
}
puts "redefined: [changing] [changing]"

# set redefined under the body: the command, not the store.
proc renamed {} {
  set a(0) 0
  for {set i 1} {[expr {$i < 3}]} {incr i} {
    set a($i) $i
    if {[expr {$i == 1}]} { rename set real_set; proc set {n v} { real_set ::log($n) $v; real_set $n $v } }
  }
  rename set {}
  rename real_set set
  return [lsort [array names a]]
}
puts "set redefined: [renamed] [lsort [array names log]]"

# incr with a variable step.
proc steps {} {
  set out {}
  foreach s [list 3 -2 007 abc {} 1.5 9223372036854775807] {
    set x 1
    lappend out [catch {incr x $s} m] $x
  }
  set i 5
  incr i $i
  lappend out $i [catch {incr i $nothing}] $i
  for {set j 0} {[expr {$j < 20}]} {incr j $step} { set step [expr {$j + 1}] }
  lappend out $j
  return $out
}
set step 1
puts "steps: [steps]"

# The same at top level, where the records have no slots.
set n 40
for {set i 2} {[expr {$i <= $n}]} {incr i} { set top($i) 1 }
for {set i 2} {[expr {$i * $i <= $n}]} {incr i} {
  if {$top($i)} {
    for {set j [expr {$i * $i}]} {[expr {$j <= $n}]} {incr j $i} { set top($j) 0 }
  }
}
set primes {}
for {set i 2} {[expr {$i <= $n}]} {incr i} { if {$top($i)} { lappend primes $i } }
puts "top: $primes"
