# Errors raised inside compiled bodies keep their messages, the error variables and the line an
# uncaught error is reported at; expression errors keep their texts.
autoexec off

# One failure at each depth of a compiled body: the caught code and the message.
proc fail {where} {
  set v 1
  if {eq $where direct} { set missing_var }
  if {eq $where if} { if {1} { nosuch_word a b } }
  if {eq $where for} { for {set i 0} {< $i 3} {incr i} { if {== $i 1} { error "for at $i" } } }
  if {eq $where while} { set i 0; while {[error "in condition"]} { incr i } }
  if {eq $where foreach} { foreach x {a b} { if {eq $x b} { error "foreach at $x" } } }
  if {eq $where bracket} { set v [+ 1 [lindex [error "in bracket"] 0]] }
  if {eq $where return} { return -code error "returned error" }
  if {eq $where nested} { fail for }
  return "no failure $v"
}
foreach where {direct if for while foreach bracket return nested none} {
  set code [catch {fail $where} r]
  puts "$where: code $code, errorMsg [string trimright $::errorMsg "\r\n "]"
}

# error with info, code and line sets the error variables from inside a loop.
proc raise {} { foreach x {1 2} { if {== $x 2} { error "at $x" "info $x" 42 7 } } }
puts "raise: [catch {raise} r] $r | $::errorMsg | $::errorInfo | $::errorCode | $::errorLine"

# try runs its catch block after a failure deep in a compiled body.
proc tried {} {
  try { foreach x {1 2 3} { if {== $x 2} { error "failed at $x" } } } catch { return "caught: $::errorMsg" }
  return "not caught"
}
puts [tried]

# An uncaught error: the message and the line of the command it came from, as moxel reports them
# on standard error (merged here). Each script is given line by line, {} a blank line, with %( and
# %) for the braces that open and close on other lines; a child that runs too long is stopped.
set dir $env(MOXEL_TEST_TMP)
set exe [info nameofexecutable]
set braces [list %( [format %c 123] %) [format %c 125]]
set scripts {
  {
    {proc p {n} %(}
    {  set x 1}
    {  for {set i 0} {< $i 3} {incr i} %(}
    {    if {== $i $n} { error "deep $i" }}
    {  %)}
    {%)}
    {puts before}
    {}
    {p 2}
    {puts not-reached}
  }
  {
    {autoexec off}
    {set total 0}
    {foreach x {1 2 3} %(}
    {  incr total $x}
    {  if {== $x 2} %(}
    {    nosuch_command $x}
    {  %)}
    {%)}
  }
  {
    {set i 0}
    {while {< $i 5} %(}
    {  incr i}
    {%)}
    {}
    {while {[expr {10 / ($i - 5)}]} %(}
    {  incr i}
    {%)}
  }
}
foreach lines $scripts {
  set f [open $dir/e.tcl w]
  puts $f [string map $braces [join $lines "\n"]]
  close $f
  puts "exit [exec "cd '$dir' && timeout 20 '$exe' e.tcl 2>&1"]"
}

# Expression errors inside compiled bodies: division and modulo by zero, a missing variable.
proc divz {a b} { return [expr {$a / $b}] }
proc modz {a b} { return [expr {$a % $b}] }
proc missing {} { return [expr {$nosuch + 1}] }
proc incond {a} { if {[expr {$a / 0}]} { return yes }; return no }
proc whilecond {a} { set i 0; while {[expr {$i < 10 / $a}]} { incr i }; return $i }
puts "whilecond 2: [whilecond 2]"
foreach call {{divz 1 0} {modz 1 0} {missing} {incond 3} {whilecond 0}} {
  set code [catch $call r]
  puts "$call: code $code, errorMsg [string trimright $::errorMsg "\r\n "]"
}
