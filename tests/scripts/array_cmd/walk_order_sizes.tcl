# The order array names and array get walk in, on tables grown through each step of their growth
# and past the size where a table gets its lookup index: a checksum of each key's place, for
# integer keys (which the index keeps together), text keys and keys erased and added again.
autoexec off

proc order_sum {name} {
  upvar 1 $name a
  set sum 0
  set place 0
  foreach k [array names a] {
    incr place
    set sum [expr {($sum * 31 + $place * [string length $k] + [scan [string index $k end] %c]) % 1000000007}]
  }
  set g 0
  foreach {k v} [array get a] { set g [expr {($g * 7 + [string length $k$v]) % 1000000007}] }
  return $sum/$g
}

proc grow {kind top} {
  set out {}
  for {set i 0} {[expr {$i < $top}]} {incr i} {
    switch $kind {
      int { set a($i) $i }
      neg { set k [expr {-3 * $i}]; set a($k) $i }
      text { set a(key$i) $i }
    }
    if {[expr {$i % 97 == 0 || ($i > 1000 && $i < 1040)}]} { lappend out "$i:[order_sum a]" }
  }
  # Keys erased and added again while the index is in place.
  set n 0
  foreach k [array names a] { if {[expr {[incr n] % 3 == 0}]} { unset a($k); lappend gone $k } }
  lappend out "erased:[order_sum a]"
  foreach k $gone { if {[expr {[incr n] % 2 == 0}]} { set a($k) again } }
  lappend out "again:[order_sum a]"
  return $out
}
foreach kind {int neg text} { puts "$kind: [grow $kind 4500]" }
