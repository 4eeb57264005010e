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

# set NAME [expr {...}] whose expression runs no code: the value written straight, with its
# number, must read as the general way leaves it, on every kind of record; refusals report as set
# does and leave the variable. Each line runs three times: the first run makes the forms.
proc set_expr {} {
  set out {}
  const k 2.5
  set arr(i) 1
  for {set round 0} {[expr {$round < 3}]} {incr round} {
    set out {}
    set x 1.5
    set r [set x [expr {$x * 2.0 + 0.25}]]
    lappend out $r $x [expr {$x + 1}] [string length $x]
    set n [expr {-9223372036854775807 - 1}]
    lappend out $n [expr {$n + 0}]
    set big 4.0
    set big [expr {$big * 100000000000000000000.0}]
    lappend out $big [expr {$big / 100000000000000000000.0}]
    set tiny [expr {1.0 / 3000000.0}]
    lappend out $tiny [expr {$tiny * 3000000.0}]
    set i 7
    set i [expr {$i * 6}]
    lappend out $i [expr {$i / 4}]
    set s abc
    lappend out [catch {set s [expr {$s * 2.0}]}] $s
    lappend out [catch {set k [expr {$k * 2.0}]}] $k
    lappend out [catch {set arr [expr {1.5 * 2.0}]}] $arr(i)
    catch {unset d}
    dict set d key 1
    set d [expr {0.5 * 3.0}]
    lappend out $d [expr {$d * 2}]
    upvar 0 x alias
    set alias [expr {$alias - 0.5}]
    lappend out $alias $x [expr {$x * 1.0}]
    catch {unset fresh}
    set fresh [expr {0.1 + 0.2}]
    lappend out $fresh [expr {$fresh * 10.0}]
    lappend out [set t [expr {$x > 1.0 && $x < 9.0}]] [expr {$t + 1}]
    if {[expr {$x * 0.5}]} { lappend out true } else { lappend out false }
    set z 0.0
    if {[expr {$z * 0.5}]} { lappend out true } else { lappend out false }
    set w 3
    while {[expr {$w * 0.5}]} { set w [expr {$w - 1}] }
    lappend out $w
    puts "set expr $round: $out"
  }
}
set_expr
