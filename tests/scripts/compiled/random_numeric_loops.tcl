# Random while loops whose values stay small, so that most passes run on the variables' numbers
# (made once by a generator and kept): every variable, the loop's result and the commands counted
# must be what the general way gives.
autoexec off
proc t0 {} {
  set out {}
  foreach r {1 2} {
    set a {0.5}; set b {-1}; set c {-1}; set d {0.3}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 0}]} {
      set d [expr {$a * 0.45 + $b * -0.5 + $a * 0.25 - 0.01}]
      set d [expr {$b * 0.5 + $b * 0.45 + $c * 0.25}]
      incr k
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t0: [t0]"
proc t1 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.25}; set b {-0.75}; set c {0.125}; set d {0}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 42}]} {
      set b [expr {$b * 0.25 + 0.01}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t1: [t1]"
proc t2 {} {
  set out {}
  foreach r {1 2} {
    set a {0.125}; set b {0.3}; set c {0.999999999999999}; set d {0.5}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 180}]} {
      set c [expr {$c * 0.125 + $a * 0.125}]
      incr k 2
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t2: [t2]"
proc t3 {} {
  set out {}
  foreach r {1 2} {
    set a {0.3}; set b {0}; set c {0.5}; set d {-1}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 50 && $a < 0.9}]} {
      incr k
      set a [expr {$d * 0.5 + $d * -0.3}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t3: [t3]"
proc t4 {} {
  set out {}
  foreach r {1 2} {
    set a {0.125}; set b {0}; set c {-0.75}; set d {1}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 131}]} {
      set c [expr {$c * 0.125 + $c * 0.125 - 0.1}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t4: [t4]"
proc t5 {} {
  set out {}
  foreach r {1 2} {
    set a {0}; set b {-0.25}; set c {-1}; set d {0.999999999999999}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 116 && $a < 0.9}]} {
      set c [expr {$c * -0.5 + $a * -0.3}]
      incr k
      set d [expr {$c * 0.45 + $b * -0.5 + $a * 0.5}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t5: [t5]"
proc t6 {} {
  set out {}
  foreach r {1 2} {
    set a {0.3}; set b {-1}; set c {0.5}; set d {2}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 124}]} {
      incr k -1
      incr k 2
      set b [expr {$b * -0.5}]
      set b [expr {$a * 0.25 + $d * -0.3 - 1}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t6: [t6]"
proc t7 {} {
  set out {}
  foreach r {1 2} {
    set a {-1}; set b {0}; set c {0.3}; set d {2}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 83 && $a < 0.9}]} {
      set b [expr {$d * 0.45 + $b * 0.5}]
      set c [expr {$c * 0.25 + $a * 0.45 - 0.1}]
      set b [expr {$a * -0.3 + $c * 0.125 + $c * 0.45 - 1}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t7: [t7]"
proc t8 {} {
  set out {}
  foreach r {1 2} {
    set a {0.125}; set b {1}; set c {-0.75}; set d {0.5}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 148}]} {
      set d [expr {$c * -0.3 + $c * -0.5 + $c * -0.5}]
      set b [expr {$d * -0.3}]
      set d [expr {$b * -0.3}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t8: [t8]"
proc t9 {} {
  set out {}
  foreach r {1 2} {
    set a {0}; set b {0.999999999999999}; set c {-0.75}; set d {0.125}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 29 && $a < 0.9}]} {
      set b [expr {$c * -0.5 + $a * 0.25 + $b * 0.125}]
      set c [expr {$b * -0.5 + $a * 0.45 + $b * 0.25 + 0.1}]
      set d [expr {$b * 0.125 + $a * 0.45}]
      set c [expr {$b * 0.25}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t9: [t9]"
proc t10 {} {
  set out {}
  foreach r {1 2} {
    set a {0.999999999999999}; set b {-1}; set c {-0.75}; set d {-0.75}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 57}]} {
      set d [expr {$c * 0.5 + $c * 0.125 + $c * 0.125 - 0.01}]
      set b [expr {$c * 0.45 + $b * 0.25 + $d * 0.125}]
      set b [expr {$a * -0.3 + $a * 0.45 + $a * -0.3}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t10: [t10]"
proc t11 {} {
  set out {}
  foreach r {1 2} {
    set a {0.3}; set b {-0.25}; set c {0.125}; set d {0}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 100 && $a < 0.9}]} {
      set d [expr {$d * 0.45 + $b * 0.125 + $c * -0.5}]
      set c [expr {$c * -0.3}]
      incr k
      incr k -1
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t11: [t11]"
proc t12 {} {
  set out {}
  foreach r {1 2} {
    set a {0.3}; set b {-1}; set c {0.3}; set d {2}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 154}]} {
      set c [expr {$c * 0.25 + $d * 0.5 + $b * 0.45 + 1}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t12: [t12]"
proc t13 {} {
  set out {}
  foreach r {1 2} {
    set a {0.125}; set b {0.125}; set c {2}; set d {0.999999999999999}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 187}]} {
      incr k
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t13: [t13]"
proc t14 {} {
  set out {}
  foreach r {1 2} {
    set a {2}; set b {-0.25}; set c {0}; set d {-0.75}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 109 && $a < 0.9}]} {
      set a [expr {$b * 0.5 + $a * -0.3}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t14: [t14]"
proc t15 {} {
  set out {}
  foreach r {1 2} {
    set a {1}; set b {-0.25}; set c {0.125}; set d {1}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 169 && $a < 0.9}]} {
      set a [expr {$d * 0.45 + $b * -0.3}]
      set b [expr {$d * 0.125 - 1}]
      incr k -1
      set a [expr {$c * 0.125 + $b * 0.45}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t15: [t15]"
proc t16 {} {
  set out {}
  foreach r {1 2} {
    set a {0.5}; set b {0.125}; set c {0.3}; set d {0.5}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 47}]} {
      set a [expr {$a * 0.45 + $d * 0.5 + 0.01}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t16: [t16]"
proc t17 {} {
  set out {}
  foreach r {1 2} {
    set a {2}; set b {2}; set c {-1}; set d {-0.25}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 141}]} {
      set d [expr {$b * 0.5}]
      set b [expr {$a * 0.125 + $a * -0.5}]
      incr k
      set c [expr {$d * 0.45 + $c * -0.5 + $c * 0.5 - 0.01}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t17: [t17]"
proc t18 {} {
  set out {}
  foreach r {1 2} {
    set a {0.999999999999999}; set b {1}; set c {-1}; set d {0}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 31}]} {
      set b [expr {$b * 0.25 + $c * 0.45}]
      incr k
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t18: [t18]"
proc t19 {} {
  set out {}
  foreach r {1 2} {
    set a {-1}; set b {-1}; set c {-0.25}; set d {0.5}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 24}]} {
      set b [expr {$d * -0.3 + $a * 0.125 - 0.1}]
      set d [expr {$b * -0.5 + $a * 0.5}]
      set c [expr {$d * -0.3}]
      set a [expr {$c * 0.45 + $d * 0.25 + $c * -0.5 - 1}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t19: [t19]"
proc t20 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.25}; set b {0}; set c {0.3}; set d {0.3}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 89}]} {
      incr k
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t20: [t20]"
proc t21 {} {
  set out {}
  foreach r {1 2} {
    set a {0.999999999999999}; set b {-0.75}; set c {0.3}; set d {0.5}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 28}]} {
      set a [expr {$d * -0.3 + $d * 0.45 + 0.01}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t21: [t21]"
proc t22 {} {
  set out {}
  foreach r {1 2} {
    set a {0.999999999999999}; set b {0.125}; set c {0.3}; set d {-0.25}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 41 && $a < 0.9}]} {
      set c [expr {$b * 0.5 + $d * 0.5}]
      set b [expr {$a * -0.5}]
      incr k -1
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t22: [t22]"
proc t23 {} {
  set out {}
  foreach r {1 2} {
    set a {0.5}; set b {0.3}; set c {0.999999999999999}; set d {0.125}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 183}]} {
      set c [expr {$b * -0.5 - 1}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t23: [t23]"
proc t24 {} {
  set out {}
  foreach r {1 2} {
    set a {2}; set b {2}; set c {-1}; set d {0.999999999999999}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 183 && $a < 0.9}]} {
      incr k
      incr k
      set d [expr {$d * -0.5 + $c * 0.5 + $d * 0.5}]
      incr k
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t24: [t24]"
proc t25 {} {
  set out {}
  foreach r {1 2} {
    set a {0}; set b {0}; set c {0.125}; set d {-0.75}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 163}]} {
      set d [expr {$a * 0.45 + $a * -0.5 + 0.000001}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t25: [t25]"
proc t26 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.25}; set b {2}; set c {-0.25}; set d {1}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 27 && $a < 0.9}]} {
      set d [expr {$b * -0.5}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t26: [t26]"
proc t27 {} {
  set out {}
  foreach r {1 2} {
    set a {0.3}; set b {-0.75}; set c {-1}; set d {-0.75}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 33}]} {
      set c [expr {$a * -0.5 + 0.000001}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t27: [t27]"
proc t28 {} {
  set out {}
  foreach r {1 2} {
    set a {0.125}; set b {-0.75}; set c {0.999999999999999}; set d {0.5}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 20}]} {
      set a [expr {$d * 0.25 + $a * 0.25}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t28: [t28]"
proc t29 {} {
  set out {}
  foreach r {1 2} {
    set a {0.125}; set b {1}; set c {-0.75}; set d {2}; set n 0; set k 0
    set cnt [info cmdcount]
    set e [catch {set w [while {[expr {$n < 16}]} {
      set c [expr {$d * 0.125}]
      incr k -1
      set d [expr {$b * -0.3 + $c * 0.5 + $a * 0.45}]
      set d [expr {$a * -0.3 + $b * 0.125 + $a * 0.45 + 0.1}]
      incr n
    }]} m]
    lappend out $e $n $k $a $b $c $d <$w> [expr {[info cmdcount] - $cnt}]
  }
  return $out
}
puts "t29: [t29]"
