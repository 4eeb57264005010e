# Completion codes, results and command counts of compiled loops and branches in procedures are
# those of the general path: break, continue and return -code through loops, a condition's result
# standing when no branch is taken, the count of commands a call runs.
autoexec off
proc brk {} { return -code break }
proc cont {} { return -code continue }
proc codes {} {
  set out {}
  for {set i 0} {< $i 6} {incr i} {
    if {== $i 1} { continue }
    if {== $i 2} { cont }
    if {== $i 4} { brk }
    lappend out $i
  }
  lappend out end:$i
  foreach x {a b c d} {
    if {eq $x b} { continue }
    if {eq $x d} { break }
    lappend out $x
  }
  set k 0
  while {1} { incr k; if {> $k 2} { break } }
  lappend out k:$k
  for {set j 0} {< $j 3} {incr j} { lappend out [catch {break}][catch {continue}] }
  return $out
}
puts [codes]
proc early {} {
  foreach x {1 2 3} { foreach y {a b} { if {== $x 2} { return "out at $x$y" } } }
  return "not here"
}
puts [early]
proc custom {} { foreach x {1 2} { return -code 7 seven }; return no }
puts "custom: [catch {custom} r] $r"
proc errcode {} { while {1} { return -code error "loop failed" } }
puts "error code: [catch {errcode} r] $r"
proc strayb {} { break; return after }
puts "break outside a loop: [catch {strayb}]"
proc strayc {} { continue; return after }
puts "continue outside a loop: [catch {strayc}]"
proc errinwhile {} { set i 0; while {[error "cond fails"]} { incr i }; return $i }
puts "error in a condition: [catch {errinwhile} r] $r"
proc brkincond {} { set i 0; while {brk} { incr i }; return "i=$i" }
puts "break in a condition: [catch {brkincond} r] $r"
proc brkinnext {} { set n 0; for {set i 0} {< $i 5} {incr i; if {== $i 2} { break }} { incr n }; return "n=$n i=$i" }
puts "break in next: [catch {brkinnext}]"
# break from a procedure ends the caller's loop at top level too.
set i 0
while {< $i 10} { incr i; if {== $i 3} { brk } }
puts "top-level loop ended at $i"

# goto inside goto_block jumps out of loops nested in a compiled body; outside one it ends the
# enclosing scripts with its own code.
proc gb {} {
  set log {}
  goto_block {
    start {set i 0; lappend log start}
    again {incr i; lappend log $i; if {< $i 3} {goto again}; foreach x {a b} { if {eq $x b} { goto done }; lappend log $x } }
    skipped {lappend log skipped}
    done {lappend log "done $this"}
  }
  return $log
}
puts "goto_block: [gb] | [gb]"
proc stray_goto {} { foreach x {1 2 3} { if {== $x 2} { goto nowhere }; lappend seen $x }; return "not reached" }
puts "goto outside: [catch {stray_goto} r] $r"

# What a command leaves as its result when no branch or no iteration runs.
proc c1 {} { if {[expr {1 > 2}]} { set r yes } }
proc c2 {} { if {< 2 1} { set r yes } }
proc c3 {} { set x 0; if {set x} { return no } elseif {set x} { return no2 } }
proc c4 {} { set x 0; if {set x} { return no } else { set x else } }
proc c5 {} { while {< 3 1} { } }
proc c6 {} { set i 0; while {< $i 3} { incr i } }
proc c7 {} { for {set i 0} {< $i 3} {incr i} { } }
proc c8 {} { foreach x {1 2} { } }
proc c9 {} { foreach x {} { set y 1 } }
proc c10 {} { set v 5; if {set v} { } }
proc c11 {} { set v 7 }
proc c12 {} { incr v 0 }
foreach p {c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11} { puts "$p: <[$p]>" }
puts "c12: [catch {c12}]"

# The same conditions as expressions.
option expression on
proc e1 {} { set x 3; if {$x > 5} { set r yes } }
proc e2 {} { set i 0; while {$i < 4} { incr i }; return $i }
proc e3 {} { set n 0; for {set i 0} {$i < 5} {incr i} { if {$i % 2 == 0} { continue }; incr n $i }; return $n }
foreach p {e1 e2 e3} { puts "$p: <[$p]>" }
option expression off

# The mode switched between calls of the same procedures: each call reads its conditions as the
# mode at that moment says (script: a command; expression: an infix expression).
proc cm {} { if {- 1 1} { return yes } else { return no } }
proc wm {} { set n 0; while {- 3 $n} { incr n; if {> $n 5} { break } }; return $n }
proc em {} { set x 2; if {$x * 0} { return yes } else { return no } }
foreach mode {off on off on} {
  option expression $mode
  set a [catch {cm} r1]
  set b [catch {wm} r2]
  set c [catch {em} r3]
  option expression off
  puts "$mode: $a $r1 | $b $r2 | $c $r3"
}

# Command counts of the same calls: every command counted as the general path counts it.
proc work {n} {
  set s 0
  for {set i 0} {< $i $n} {incr i} {
    if {== [% $i 2] 0} { incr s $i } else { set s [+ $s 1] }
  }
  foreach x {a b c} { set last $x }
  while {> $n 0} { incr n -1 }
  set e [expr {$s * 2 + 1}]
  if {[expr {$e > 100}]} { set e big }
  return "$s $last $e"
}
foreach n {0 1 5} { puts "work $n: [cmdcount "work $n" r] commands, $r" }
puts "early: [cmdcount early r] $r"
puts "codes: [cmdcount codes r]"
cmdcount -reset
work 3
puts "counter after a reset and a call: [cmdcount] [info cmdcount]"

# Branches of one return or incr: values, steps, what is left as the result, the errors of a
# missing or non-numeric variable, counts, and a return leaving a loop.
proc branches {n} {
  set out {}
  set k 5
  if {[expr {$n > 0}]} { incr k } else { incr k -2 }
  lappend out $k
  if {[expr {$n > 1}]} { incr k 10 }
  lappend out $k
  lappend out [catch { if {[expr {$n >= 0}]} { incr missing } } m] $m
  set word abc
  lappend out [catch { if {[expr {$n >= 0}]} { incr word } } m] $m
  foreach i {1 2 3 4} {
    if {[expr {$i == $n}]} { return "$out at $i" }
  }
  if {[expr {$n < 0}]} { return } else { return "$out none" }
}
foreach n {-1 0 1 2 9} { puts "branches $n: <[branches $n]> [cmdcount "branches $n" r]" }
proc pick {a} { if {[expr {$a}]} { return yes } else { return $a } }
puts "[pick 1] [pick 0] [pick 7] [cmdcount {pick 0} r] $r"
