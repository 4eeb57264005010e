# Built-ins that a compiled body runs inline are looked up again whenever the command table
# changes: a word renamed, replaced by a procedure or by a plug-in word, removed or given back is
# honoured at the very next command, between two calls and between two iterations of a loop.
autoexec off
proc body {n} {
  set x $n
  incr x
  if {> $x 2} { set y big } else { set y small }
  set r [expr {$x * 2}]
  foreach w {a} { set last $w }
  for {set i 0} {< $i 1} {incr i} { set f $i }
  set k 0
  while {< $k 1} { incr k }
  return "$x $y $r $last $f $k"
}
puts "compiled:  [body 1]"

# Each inline word in turn renamed and shadowed by a procedure that logs, then given back.
set wrappers {
  set     {args} {puts -nonewline "<set> "; uplevel 1 [concat real $args]}
  incr    {args} {puts -nonewline "<incr> "; uplevel 1 [concat real $args]}
  if      {args} {puts -nonewline "<if> "; uplevel 1 [concat real $args]}
  expr    {args} {puts -nonewline "<expr> "; uplevel 1 [concat real $args]}
  foreach {args} {puts -nonewline "<foreach> "; uplevel 1 [concat real $args]}
  for     {args} {puts -nonewline "<for> "; uplevel 1 [concat real $args]}
  while   {args} {puts -nonewline "<while> "; uplevel 1 [concat real $args]}
  return  {value} {puts -nonewline "<return> "; real -code return "returned: $value"}
}
foreach {word formals wrapper} $wrappers {
  rename $word real
  proc $word $formals $wrapper
  puts "$word: [body 1]"
  rename $word {}
  rename real $word
  puts "back:  [body 5]"
}

# A removed built-in fails at once, inside the compiled body; given back it works again.
rename incr gone_incr
puts "removed: [catch {body 1}] $::errorMsg"
rename gone_incr incr
puts "restored: [body 1]"

# Between two iterations of one loop: the body swaps the word it runs next.
proc swapping {} {
  set out {}
  for {set i 0} {< $i 4} {incr i} {
    lappend out [set v $i]
    if {== $i 1} {
      rename set real_set
      proc set {name value} { uplevel 1 [list real_set $name "s$value"] }
    }
    if {== $i 2} {
      rename set {}
      rename real_set set
    }
  }
  return $out
}
puts "in a loop: [swapping]"
puts "again:     [swapping]"

# A procedure called from a compiled body, replaced between calls (not an inline word).
proc helper {} { return one }
proc calls {} { return [helper] }
puts "helper: [calls]"
undef helper
proc helper {} { return two }
puts "helper: [calls]"

# An alias of a built-in names the same handler; the body that uses it follows its removal.
alias my_set set
proc aliased {} { my_set q 1; set q 2; return $q }
puts "alias: [aliased]"
undef my_set
puts "alias gone: [catch {aliased}] $::errorMsg"

# A child interpreter runs the same body text and replaces set there; the parent's body keeps
# the built-in, before and after.
set script "autoexec off\n[list proc body {n} [info body body]]\n"
append script {
  set r [body 1]
  rename set real_set
  proc set {name value} { puts -nonewline "<child set> "; uplevel 1 [list real_set $name $value] }
  return "[body 1] / $r"
}
foreach i {1 2} {
  puts "child: [interp $script]"
  puts "parent: [body 1]"
}

# A plug-in word that takes over a built-in, loaded and unloaded between calls. No plug-in
# replaces an inline word; the test plug-in's llength goes through the same remembered lookup.
proc count {} { return [llength {a b c}] }
puts "llength: [count]"
lib moxel_ptest -replace
puts "plug-in: [count]"
lib moxel_ptest -unload
puts "unloaded: [count]"
