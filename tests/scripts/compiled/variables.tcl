# Local variables of compiled bodies sit in slots of the frame; every path that makes, removes or
# links a record must leave what names find right, whether the next read is compiled or by name.
autoexec off

# Created, unset, read, re-created; info between the compiled commands.
proc life {} {
  set a 1
  puts "made: [info exists a] <[info locals]>"
  unset a
  puts "unset: [info exists a] <[info locals]>"
  puts "read: [catch {set a}] $::errorMsg"
  set a 2
  incr a
  puts "again: $a <[info locals]>"
  set b(k) 1
  return "vars: [info vars]"
}
puts [life]
puts [life]

# A formal unset, read, and set again; the other formals untouched.
proc formal {x y} {
  unset x
  puts "read x: [catch {puts $x}] $::errorMsg"
  set x again
  return "$x $y"
}
puts [formal 1 2]

# Scalar and array of one name, one after the other.
proc arr {} {
  set a 5
  unset a
  set a(k) 7
  set out "elem: $a(k) [info exists a] [info exists a(k)] [info exists a(z)]"
  unset a
  set a scalar
  return "$out / $a"
}
puts [arr]
proc elems {} {
  set a(1) x; set a(2) y
  unset a(1)
  set out "[info exists a(1)] [info exists a(2)] [array names a]"
  array unset a
  return "$out / [info exists a] [info exists a(2)]"
}
puts [elems]

# Made by name inside the frame (foreach, catch, lassign, scan) and read back through slots.
proc byname {} {
  foreach {p q} {1 2} {}
  catch {error caught} msg
  lassign {x y} l1 l2
  scan "7 8" "%d %d" s1 s2
  set v [set p][set q]
  return "$p $q $msg $l1 $l2 $s1 $s2 $v <[lsort [info locals]]>"
}
puts [byname]
puts [byname]

# More names than the frame has slots: formals, locals past the eighth, removal among them.
proc many {p1 p2 p3} {
  set l1 1; set l2 2; set l3 3; set l4 4; set l5 5; set l6 6; set l7 7; set l8 8; set l9 9; set l10 10
  incr l9; incr l10 5; incr p3
  set sum 0
  foreach v {p1 p2 p3 l1 l2 l3 l4 l5 l6 l7 l8 l9 l10} { set sum [+ $sum [set $v]] }
  unset l2 l9
  set l9 nine
  return "$sum [llength [info locals]] $l9 $l10 [info exists l2] $p1"
}
puts [many 100 200 300]
puts [many 1 2 3]

# global: linked and written through; a global over an existing local is refused, the local kept.
set g 10
proc useg {} {
  set local 1
  global g
  incr g
  set g [+ $g $local]
  return "g=$g <[info locals]>"
}
puts [useg]
puts "g at top: $g"
proc late {} {
  set g shadow
  catch {global g}
  return "after refused global: $g"
}
puts [late]
puts "g at top: $g"

# upvar: to a scalar and to an element of the caller, written through and read back.
proc up {name} {
  upvar 1 $name v
  set v "[set v]+"
  return $v
}
proc caller {} {
  set x a
  up x
  up x
  set arr(k) e
  up arr(k)
  return "$x $arr(k)"
}
puts [caller]
proc upel {} { upvar 1 data(two) two; set two 2; incr two 40; return $two }
proc hasdata {} { set data(one) 1; set r [upel]; return "$r [lsort [array names data]] $data(two)" }
puts [hasdata]

# upvar after the name was looked up, set and unset in the same frame: the link is what it finds.
set top topval
set a 1
proc relink {} {
  set out "before: [info exists v]"
  upvar 1 top v
  append out " linked: $v"
  set v own
  append out " wrote: $::top"
  unset v
  upvar 1 a v
  set v "[set v]0"
  return "$out relinked: $v"
}
puts [relink]
puts "top=$top a=$a"
proc filled {} {
  set v own
  catch {upvar 1 top v}
  return "upvar over a local refused: $v"
}
puts [filled]

# One local name linked to each of several caller variables in turn, in a loop.
set c1 1; set c2 2; set c3 3
proc each {} {
  foreach name {c1 c2 c3} {
    upvar 1 $name v
    incr v 100
    unset v
  }
  return "<[info locals]>"
}
puts "[each] $c1 $c2 $c3"

# The caller's variable removed while the callee holds a link to it (uplevel), then made again.
proc holder {} {
  upvar 1 shared s
  set s one
  uplevel 1 {unset shared}
  set out "[info exists s] [uplevel 1 {info exists shared}]"
  uplevel 1 {set shared two}
  return "$out [info exists s]"
}
proc owner {} { set shared zero; set r [holder]; return "$r $shared" }
puts [owner]

# uplevel makes and removes variables of a compiled frame between its commands.
proc setter {} { uplevel 1 {set made 5; unset gone} }
proc target {} {
  set gone 1
  set out "made before: [info exists made]"
  setter
  incr made
  return "$out after: $made [info exists gone] <[info locals]>"
}
puts [target]

# Recursion: each frame has its own slots; a frame below unsets and re-creates its own.
proc deep {n} {
  set mine "at $n"
  if {> $n 0} {
    set below [deep [- $n 1]]
    unset below
    set below again
  }
  return "$mine [info exists below] [expr {$n * 10}]"
}
puts [deep 3]

# unset by pattern among slot variables.
proc globs {} {
  set tmp1 1; set tmp2 2; set keep 3
  unset tmp* -glob
  set tmp2 back
  return "<[lsort [info locals]]> [info exists tmp1] $tmp2 $keep"
}
puts [globs]
