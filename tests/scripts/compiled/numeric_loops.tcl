# while loops whose condition and body run no code of their own go on numbers and write the
# variables once at the end: what every variable holds afterwards, the loop's result and the count
# of commands must be what the general way gives, also where a pass stops on a value that needs
# it (no fixed form, a wrapped integer, a text, an error). Each loop runs twice: the first run
# makes the compiled forms the second one uses.
autoexec off

proc orbit {cr ci limit} {
  set zr 0.0; set zi 0.0; set zr2 0.0; set zi2 0.0; set i 0
  set before [info cmdcount]
  set r [while {[expr {$i < $limit && $zr2 + $zi2 < 4.0}]} {
    set zi [expr {2.0 * $zr * $zi + $ci}]
    set zr [expr {$zr2 - $zi2 + $cr}]
    set zr2 [expr {$zr * $zr}]
    set zi2 [expr {$zi * $zi}]
    incr i
  }]
  set counted [expr {[info cmdcount] - $before}]
  return "$i $zr $zi $zr2 $zi2 <$r> $counted [expr {$zr * 2.0}] [string length $zi]"
}
foreach point {{-0.5 0.5} {0.3 0.6} {-2.0 0.0} {0.25 0.0} {-0.75 0.1} {1.5 1.5}} {
  foreach round {1 2} { puts "orbit $point: [orbit {*}$point 60]" }
}

# A value that grows out of the fixed form (8 and more) hands over to the general way in the
# middle of the loop; so does an integer past the top of the range.
proc grow {x} {
  set n 0
  while {[expr {$n < 10}]} { set x [expr {$x * 1.5}]; incr n }
  return "$x $n [expr {$x + 0.5}]"
}
proc wrapped {} {
  set k 9223372036854775800
  set n 0
  while {[expr {$n < 12}]} { incr k 1; incr n }
  return "$k $n"
}
proc steps {by} {
  set k 0; set n 0; set d 3
  while {[expr {$n < 5}]} { incr k $by; incr n; incr k -2; incr d $d }
  return "$k $n $d"
}
foreach round {1 2} {
  puts "grow: [grow 1.0] [grow 0.001] [grow -0.5]"
  puts "wrap: [wrapped]"
  puts "steps: [steps 7] [steps -3] [catch {steps 1.5} m] $m"
}

# Conditions that are reals, a loop that runs no pass, a body that turns a counter into a real,
# a variable holding text, a division by zero, a constant and a link: each as the general way does.
proc kinds {} {
  set out {}
  set x 1.0
  while {[expr {$x * 4.0}]} { set x [expr {$x - 0.25}] }
  lappend out $x
  set i 5
  lappend out <[while {[expr {$i < 3}]} { incr i }]> $i
  set c 0
  lappend out [catch {while {[expr {$c < 3}]} { set c [expr {$c + 0.5}]; incr c }} m] $c
  set t abc; set n 0
  while {[expr {$n < 2}]} { set t [expr {$t + 1}]; incr n }
  lappend out $t
  set a 6; set b 2; set q 0
  lappend out [catch {while {[expr {$b > -1}]} { set q [expr {$a / $b}]; incr b -1 }} m] $q $b
  const limit 3
  set n 0
  while {[expr {$n < $limit}]} { incr n }
  lappend out $n
  set n 0
  lappend out [catch {while {[expr {$n < 2}]} { incr n; set limit [expr {$n * 2}] }}] $n $limit
  set base 0
  upvar 0 base alias
  while {[expr {$alias < 4}]} { set alias [expr {$alias + 1}] }
  lappend out $alias $base
  return $out
}
foreach round {1 2} { puts "kinds: [kinds]" }

# At the top level, through a global name as well.
set g 0
set s 0.5
foreach round {1 2} {
  set g 0
  while {[expr {$::g < 4}]} { set s [expr {$s * 1.25}]; incr g }
  puts "top: $g $s $::s"
}

# Loops met once: the first pass compiles the expressions the general way, the others go on
# numbers from there.
set total 0.0
set j 0
set before [info cmdcount]
while {[expr {$j < 1000}]} { set total [expr {$total + 0.001}]; incr j }
puts "once: $j $total [expr {[info cmdcount] - $before}]"
set j 0
set w [while {[expr {$j < 1}]} { incr j }]
puts "one pass: $j <$w>"
set j 0
set x 0
while {[expr {$j < 3}]} { set x [expr {[string length abc] + $x}]; incr j }
puts "command leaf: $j $x"
proc once {n} {
  set a 1; set b 0; set k 0
  while {[expr {$k < $n}]} { set t [expr {$a + $b}]; set a $b; set b $t; incr k }
  set k 0; set f 0.5
  while {[expr {$k < $n}]} { set f [expr {$f * 0.5 + 0.25}]; incr k }
  return "$a $b $k $f"
}
puts "proc once: [once 40]"

# Array elements as targets go the general way.
proc elements {} {
  set arr(1) 0.5
  set i 0
  while {[expr {$i < 3}]} { set arr(1) [expr {$i * 1.5}]; incr i }
  set x(2) 1
  set k 0
  while {[expr {$k < 3}]} { set y [expr {$k * 0.5}]; set {x(2)} [expr {$y + 1.0}]; incr k }
  return "[array get arr] [array get x] $y"
}
foreach round {1 2} { puts "elements: [elements]" }
