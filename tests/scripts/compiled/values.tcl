# Compiled expressions work on typed values and variables remember their integer beside their
# text; the text stays the truth. Operand texts of every kind, one variable taking them in turn,
# and writers that change a value in place must give what the general path gives.
autoexec off

# Operators over operand texts (braced, so the compiled program reads the variables itself).
proc ops {a b} {
  set out {}
  lappend out [catch {expr {$a + $b}} m]:$m
  lappend out [catch {expr {$a - $b}} m]:$m
  lappend out [catch {expr {$a * $b}} m]:$m
  lappend out [catch {expr {$a / $b}} m]:$m
  lappend out [catch {expr {$a % $b}} m]:$m
  lappend out [catch {expr {$a ** $b}} m]:$m
  lappend out [catch {expr {$a < $b}} m]:$m
  lappend out [catch {expr {$a == $b}} m]:$m
  lappend out [catch {expr {$a && $b}} m]:$m
  lappend out [catch {expr {-$a}} m]:$m
  return $out
}
foreach {a b} {7 0 7 2 -7 2 7 -2 7.5 2 abc 1 1 abc "" 1 " 4" 2 4. 2 007 2 9223372036854775807 1} {
  puts "<$a>,<$b>: [ops $a $b]"
}

# One variable holding each kind of text in turn, read by expr and incr in the same frame.
proc turns {} {
  set out {}
  foreach v {12 12.5 13 abc 14 " 15" 16 "17 x" 99 -1 0 21 43 65} {
    set x $v
    set e [expr {$x * 2}]
    incr x
    lappend out "$e/$x"
  }
  return $out
}
puts "turns: [turns]"
proc wraps {} {
  set x 9223372036854775806
  incr x
  set a $x
  incr x
  set b [expr {$x - 1}]
  return "$a $x $b [expr {9223372036854775807 + 1}]"
}
puts "wrap: [wraps]"

# Each editor changes the text of x in its own block after x was read as an integer; the
# integer read before must not stand.
proc after_edit {edit} {
  set x 12
  incr x
  set before [expr {$x * 1}]
  eval $edit
  set read [expr {$x + 0}]
  incr x
  return "$before -> $read -> $x"
}
foreach edit {
  {mid x 9 1}
  {mid x 45 1}
  {replacechar x 3 7}
  {trimprefix x 1}
  {trimsuffix x 3}
  {memset x 7 2}
  {memset [addressofb x] 5 1}
  {set y 88; memcpy [addressofb x] [addressofb y] 1}
  {set y 88; memcpy [addressofb x] [addressofb y] 2 -t}
  {set y 40; swap x y}
  {setc x 6}
  {setl x 2}
  {setr x 2}
  {append x 0}
  {let x ++}
  {lset x 0 77}
} {
  puts "[format %-52s $edit] [after_edit $edit]"
}
# The same editors on an argument that came in as a number and was not read before; then
# arguments that only look like numbers.
proc arg_edit {x edit} {
  eval $edit
  set read [expr {$x + 0}]
  incr x
  return "$read -> $x"
}
foreach edit {{mid x 9 1} {replacechar x 1 7} {trimprefix x 1} {memset x 7 1} {setc x 6} {append x 0}
              {let x ++} {lset x 0 77} {set x abc} {unset x; set x 40}} {
  puts "arg [format %-22s $edit] [arg_edit 13 $edit]"
}
proc arg_read {x} { return "[catch {expr {$x * 2}} m]:$m [catch {incr x} m]:$m" }
foreach v {-0 00 - 1-2 -5 99999999999999999999 -9223372036854775808 9223372036854775807 5x} {
  puts "arg <$v>: [arg_read $v]"
}
# Written through a link by the callee, read as an integer by the caller.
proc bump {name} { upvar 1 $name r; incr r; return $r }
proc linked {} { set n 5; incr n; bump n; append n 7; bump n; return [expr {$n + 0}] }
puts "linked: [linked]"
