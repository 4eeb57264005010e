# set and incr on every kind of record their inline forms meet: the inline path and the handler
# store and answer alike, at top level (no slots) and in a procedure (slots), and each later
# reader (incr, expr, the text) sees the same value.
autoexec off

# incr on texts that are no plain decimal, and on values at the ends of the integer range; then
# a second incr and an expression reading what the first stored.
set texts {5 -0 007 0x10 +5 {} " 7" 1.5 abc 9223372036854775807 -9223372036854775808 18446744073709551615}
proc in_proc {v} {
  set x $v
  set a [list [catch {incr x} m] $m]
  set b [list [catch {incr x 3} m] $m]
  return "$a $b [catch {expr {$x + 0}} e]:$e"
}
foreach v $texts {
  set x $v
  set a [list [catch {incr x} m] $m]
  set b [list [catch {incr x 3} m] $m]
  puts "<$v> top: $a $b [catch {expr {$x + 0}} e]:$e | proc: [in_proc $v]"
}

# The handler's forms store what the inline incr then reads: unsigned, downward, wrapping.
proc forms {} {
  set out {}
  set x -2; incr x 1 -unsigned; lappend out $x [expr {$x * 2}]; incr x; lappend out $x [expr {$x * 2}]
  set x 5; incr x 1 -unsigned; incr x; lappend out $x [expr {$x * 2}]
  set x -9223372036854775807; decr x; lappend out $x; incr x; lappend out $x; decr x 2; lappend out $x
  incr x; lappend out $x [expr {$x + 1}]
  set x 9223372036854775807; incr x; lappend out $x; incr x -1; lappend out $x
  return $out
}
puts "forms: [forms]"

# Constants and arrays: both refuse with the handler's message (printed), the value stays.
const c 5
proc consts {} {
  const k 7
  set out [list [catch {set k 8}] [catch {incr k}] $k]
  lappend out [catch {set ::c 6}] [catch {incr ::c}] $::c
  set arr(i) 1
  lappend out [catch {set arr 2}] [catch {incr arr}] $arr(i)
  return $out
}
puts "consts: [consts] [catch {set c 9}] [catch {incr c}] $c"

# Links: global, upvar to a scalar and to an element, written by set and incr, read both ways.
set g 1
proc links {} {
  global g
  set g 10; incr g; incr g 5
  set out [list $g $::g]
  upvar 0 g alias
  incr alias; set alias "[set alias]!"
  lappend out $alias $g [catch {incr alias} m] $g
  set arr(k) 3
  upvar 0 arr(k) el
  incr el; set el "[set el]0"; incr el
  lappend out $el $arr(k)
  return $out
}
puts "links: [links] top: $g"
proc bump {name} { upvar 1 $name v; incr v; set v [+ $v 100]; incr v 2 }
proc caller {} { set n 1; bump n; set r [bump n]; return "$n $r" }
puts "upvar: [caller]"

# A long value set through a link, and its result standing for the variable: the result, the
# link and its target read the same, also after the target changes.
proc long_link {} {
  set big {}
  upvar 0 big L
  set r [set L [string repeat x 70000]]
  set out [list [string length $r] [string length $L] [string length $big] [string index $L 69999]]
  set big short
  lappend out [string length $r] $L [string length [set L [makestr 80000 k]]] [string index $big 79999]
  return $out
}
puts "long: [long_link]"

# Watching a variable changes nothing of what set and incr do.
watch add w
set w 1; incr w; set w "[set w]x"
puts "watched: $w"
watch remove *
