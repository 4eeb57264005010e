# Random while loops of sets and incr over integers, fixed reals, other reals and texts (made
# once by a generator and kept): each runs twice, the second time on the variables' numbers
# where it can, and must print what the general way prints.
autoexec off
proc t0 {} {
  set out {}
  foreach r {1 2} {
    set a {0.1}; set b {0.1}; set c {-0.0}; set d {2.5}; set n 0
    set k [catch {set w [while {[expr {$n < 7 && ($c)}]} {
      set d [expr {$a - $d + 2 + $a + -1}]
      set a [expr {$a <= $b < $d * $b && $c && $d * 0.5}]
      set d [expr {7}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t0: [t0]"
proc t1 {} {
  set out {}
  foreach r {1 2} {
    set a {0.000000000000000}; set b {0.000000000000000}; set c {2.5}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 6 && ((($c != ($b * $b)) + $d > 7 <= 1))}]} {
      set a [expr {10.0}]
      incr d
      set c [expr {$a}]
      incr c 1
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t1: [t1]"
proc t2 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.75}; set b {2.5}; set c {0}; set d {2.5}; set n 0
    set k [catch {set w [while {[expr {$n < 5}]} {
      set d [expr {10.0 * 2 + $b <= $c * $d < $c}]
      incr a -2
      set b [expr {(-1 != -1) > 7 > 3 != 1.5}]
      set d [expr {$c < 3 < 2 + $c}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t2: [t2]"
proc t3 {} {
  set out {}
  foreach r {1 2} {
    set a {4.000000000000000}; set b {-0.75}; set c {-0.75}; set d {0}; set n 0
    set k [catch {set w [while {[expr {$n < 4 && ($b + 0.25 > $b > (1 * $d))}]} {
      set a [expr {3 - ($d && 0.5) * 10.0 != 0.5 > 2 > 0.5}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t3: [t3]"
proc t4 {} {
  set out {}
  foreach r {1 2} {
    set a {0.5}; set b {-0.0}; set c {0.5}; set d {0.000001}; set n 0
    set k [catch {set w [while {[expr {$n < 7}]} {
      set c [expr {$a - $a - $b && $d > ($b < $a) / $a + 2}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t4: [t4]"
proc t5 {} {
  set out {}
  foreach r {1 2} {
    set a {0.000000000000000}; set b {0.5}; set c {9223372036854775806}; set d {-1.5}; set n 0
    set k [catch {set w [while {[expr {$n < 11 && ($b)}]} {
      set a [expr {($d * $c + $d) < 2 + 2 - $b}]
      incr b -2
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t5: [t5]"
proc t6 {} {
  set out {}
  foreach r {1 2} {
    set a {-1.5}; set b {0}; set c {2}; set d {0.000001}; set n 0
    set k [catch {set w [while {[expr {$n < 2}]} {
      set c [expr {10.0 + $d - 2 * $b + $b - $a - $b}]
      set b [expr {($c && $b) * 0.5 / (-1 / $a != (-1 <= $c))}]
      incr b -2
      set c [expr {1.5 * $a < 1.5}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t6: [t6]"
proc t7 {} {
  set out {}
  foreach r {1 2} {
    set a {-1.5}; set b {0}; set c {7.999999999999999}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 2 && (($b < $a && ($d - ($b + 10.0))))}]} {
      set d [expr {$b}]
      incr b -2
      set d [expr {0.5}]
      incr d 5
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t7: [t7]"
proc t8 {} {
  set out {}
  foreach r {1 2} {
    set a {0.000000000000000}; set b {0.1}; set c {-3}; set d {0.1}; set n 0
    set k [catch {set w [while {[expr {$n < 12 && ($b)}]} {
      set a [expr {$c != -1 <= $c != $b != $a > 10.0}]
      incr d 5
      set d [expr {($c * 7) - 10.0 / $d}]
      set d [expr {$c}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t8: [t8]"
proc t9 {} {
  set out {}
  foreach r {1 2} {
    set a {2}; set b {-0.0}; set c {4.000000000000000}; set d {0.000001}; set n 0
    set k [catch {set w [while {[expr {$n < 4}]} {
      set c [expr {$d}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t9: [t9]"
proc t10 {} {
  set out {}
  foreach r {1 2} {
    set a {0.000001}; set b {4.000000000000000}; set c {-1.5}; set d {0.1}; set n 0
    set k [catch {set w [while {[expr {$n < 5 && (0.25 > 10.0 <= $a > $d)}]} {
      incr c 1
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t10: [t10]"
proc t11 {} {
  set out {}
  foreach r {1 2} {
    set a {4.000000000000000}; set b {-1.5}; set c {-0.75}; set d {0.000000000000000}; set n 0
    set k [catch {set w [while {[expr {$n < 12 && ($c)}]} {
      set c [expr {-1}]
      set b [expr {$d}]
      incr b 1
      set d [expr {0.25 * $c + ($a && 0.25)}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t11: [t11]"
proc t12 {} {
  set out {}
  foreach r {1 2} {
    set a {0.333333333333333}; set b {2}; set c {9223372036854775806}; set d {1}; set n 0
    set k [catch {set w [while {[expr {$n < 2 && (-1)}]} {
      set b [expr {0.25}]
      set d [expr {($d <= 7 < 1.5) - $a}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t12: [t12]"
proc t13 {} {
  set out {}
  foreach r {1 2} {
    set a {0.1}; set b {7.999999999999999}; set c {2.5}; set d {-1.5}; set n 0
    set k [catch {set w [while {[expr {$n < 3 && ($c)}]} {
      set d [expr {$b / 1}]
      incr c -2
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t13: [t13]"
proc t14 {} {
  set out {}
  foreach r {1 2} {
    set a {0.000001}; set b {7.999999999999999}; set c {4.000000000000000}; set d {-0.0}; set n 0
    set k [catch {set w [while {[expr {$n < 0 && ($a + 1.5 + $c - 0.5)}]} {
      incr d
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t14: [t14]"
proc t15 {} {
  set out {}
  foreach r {1 2} {
    set a {0.1}; set b {0.333333333333333}; set c {1.25}; set d {-3}; set n 0
    set k [catch {set w [while {[expr {$n < 4 && ($a)}]} {
      set a [expr {$a * $c && $b * 7}]
      set a [expr {3}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t15: [t15]"
proc t16 {} {
  set out {}
  foreach r {1 2} {
    set a {3.0}; set b {0.5}; set c {7.999999999999999}; set d {0.1}; set n 0
    set k [catch {set w [while {[expr {$n < 7}]} {
      set c [expr {$c > ($d + 0.25) + 1 - $a}]
      set c [expr {-1 + 2 + 10.0 / 0.25 < $a}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t16: [t16]"
proc t17 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.75}; set b {0.1}; set c {2}; set d {0.000000000000000}; set n 0
    set k [catch {set w [while {[expr {$n < 3 && ($b < 1 - $b - (1 - 3 + $a))}]} {
      set a [expr {$a < (-1 <= $a) / $b * $b}]
      set a [expr {$c && $b}]
      incr b 5
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t17: [t17]"
proc t18 {} {
  set out {}
  foreach r {1 2} {
    set a {0.333333333333333}; set b {1.25}; set c {0.5}; set d {0}; set n 0
    set k [catch {set w [while {[expr {$n < 2 && ((3 && $a - 1.5 - $a))}]} {
      set a [expr {$c / $d > 7 * 2}]
      set d [expr {$a - (3 != $d + $a - $c)}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t18: [t18]"
proc t19 {} {
  set out {}
  foreach r {1 2} {
    set a {0.1}; set b {0.000001}; set c {0.333333333333333}; set d {0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 7 && ($b)}]} {
      set d [expr {0.5}]
      set b [expr {$b + $b + 1 != $c != $b}]
      set c [expr {10.0 < 10.0}]
      set d [expr {1 != $c && $d != 0.5 + (($d - 0.5) != ($c <= 0.5))}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t19: [t19]"
proc t20 {} {
  set out {}
  foreach r {1 2} {
    set a {4.000000000000000}; set b {-1.5}; set c {-0.0}; set d {1}; set n 0
    set k [catch {set w [while {[expr {$n < 3 && ($c - $c <= 0.5 * 0.5)}]} {
      set b [expr {$c}]
      set d [expr {2}]
      set a [expr {($d && -1) / $a < $a - ($c && $a) + 0.25}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t20: [t20]"
proc t21 {} {
  set out {}
  foreach r {1 2} {
    set a {-1.5}; set b {0.000001}; set c {3.0}; set d {-0.75}; set n 0
    set k [catch {set w [while {[expr {$n < 8 && ($b)}]} {
      incr b $c
      set a [expr {3}]
      set d [expr {$a / $a + $d <= $c}]
      set d [expr {$b - $a - -1 && 0.25}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t21: [t21]"
proc t22 {} {
  set out {}
  foreach r {1 2} {
    set a {2}; set b {1}; set c {2}; set d {-0.0}; set n 0
    set k [catch {set w [while {[expr {$n < 8 && (($a + $a != $b - $d) - $c)}]} {
      set c [expr {$b}]
      set d [expr {$b <= $b * $a - 1 + $a}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t22: [t22]"
proc t23 {} {
  set out {}
  foreach r {1 2} {
    set a {2.5}; set b {-0.0}; set c {-1.5}; set d {0.000001}; set n 0
    set k [catch {set w [while {[expr {$n < 2 && ($b)}]} {
      set c [expr {0.25 + $a > $a <= $a + $b}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t23: [t23]"
proc t24 {} {
  set out {}
  foreach r {1 2} {
    set a {7.999999999999999}; set b {0.1}; set c {-1.5}; set d {-0.0}; set n 0
    set k [catch {set w [while {[expr {$n < 5 && ((1.5 / $c) && $a)}]} {
      incr a 5
      set c [expr {(1 * $b) / $a * $b < $d && 1.5}]
      incr d 5
      incr c 1
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t24: [t24]"
proc t25 {} {
  set out {}
  foreach r {1 2} {
    set a {0}; set b {0.000000000000000}; set c {4.000000000000000}; set d {7.999999999999999}; set n 0
    set k [catch {set w [while {[expr {$n < 10 && ($c)}]} {
      incr d
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t25: [t25]"
proc t26 {} {
  set out {}
  foreach r {1 2} {
    set a {1}; set b {0}; set c {2}; set d {4.000000000000000}; set n 0
    set k [catch {set w [while {[expr {$n < 10}]} {
      incr b 5
      set d [expr {($b != $d * 0.25) + $d + 0.25 > ($c + $d)}]
      set a [expr {$b}]
      set b [expr {3 > $d + $a && 3 != $d}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t26: [t26]"
proc t27 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.0}; set b {0}; set c {0}; set d {-0.75}; set n 0
    set k [catch {set w [while {[expr {$n < 10}]} {
      set a [expr {7}]
      set d [expr {1.5 * $d < 10.0 * 1.5 - $c * $c * 3 * 0.25}]
      incr c 5
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t27: [t27]"
proc t28 {} {
  set out {}
  foreach r {1 2} {
    set a {2}; set b {9223372036854775806}; set c {3.0}; set d {-0.75}; set n 0
    set k [catch {set w [while {[expr {$n < 3 && (($b < $a < $d * $a) * 3 / $a * $a != 3)}]} {
      incr a 1
      incr d 1
      incr d 5
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t28: [t28]"
proc t29 {} {
  set out {}
  foreach r {1 2} {
    set a {2.5}; set b {-1.5}; set c {9223372036854775806}; set d {-0.75}; set n 0
    set k [catch {set w [while {[expr {$n < 5 && ($c > $b != $c * $a + $a + $d <= $d <= $a)}]} {
      set d [expr {$b * 3}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "t29: [t29]"
proc u0 {} {
  set out {}
  foreach r {1 2} {
    set a {0.25}; set b {3}; set c {0.25}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 3 && ($b + $c + $a + -0.3 - $b + -0.3)}]} {
      set d [expr {(1 * $a)}]
      set a [expr {0.5 + $b + $b * 1 + 0.75 - $c + $a}]
      set c [expr {(1 < $b - $c + $a)}]
      incr a
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u0: [u0]"
proc u1 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.5}; set b {0.999999999999999}; set c {2}; set d {1}; set n 0
    set k [catch {set w [while {[expr {$n < 7 && ($a && 0.5 - $c + $d)}]} {
      incr d $b
      incr b 1
      set b [expr {$a < $a + 1 - $d - ($a - $b + $b)}]
      incr b -2
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u1: [u1]"
proc u2 {} {
  set out {}
  foreach r {1 2} {
    set a {1.000000000000000}; set b {0.25}; set c {0.25}; set d {0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 10 && (0.75)}]} {
      set b [expr {(($a && $d) < $a - 2 + 0.5 + $a && 0.5)}]
      set d [expr {$c}]
      incr b -2
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u2: [u2]"
proc u3 {} {
  set out {}
  foreach r {1 2} {
    set a {0.000001}; set b {1}; set c {1.25}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 7 && ($d)}]} {
      set d [expr {0.9}]
      incr d
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u3: [u3]"
proc u4 {} {
  set out {}
  foreach r {1 2} {
    set a {3}; set b {1.25}; set c {0.25}; set d {0}; set n 0
    set k [catch {set w [while {[expr {$n < 1 && (2 && 1 - $b - $d * $c)}]} {
      set d [expr {-0.3 + $a * $b + 0.5 && $c - $b + 0.125}]
      set b [expr {0.125}]
      set b [expr {$d * 0.5 < $c && $b - ($d - 0.125 + 0.5)}]
      set a [expr {$d}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u4: [u4]"
proc u5 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.5}; set b {3}; set c {0.000001}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 10 && (0.75 + $c)}]} {
      incr a 5
      set a [expr {$d < 0.75 < $b + ($b < -0.3 * ($b * $c))}]
      set c [expr {$d}]
      set a [expr {0.75 * $b * 0.9 + -0.3 + $b * -0.3 < 1}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u5: [u5]"
proc u6 {} {
  set out {}
  foreach r {1 2} {
    set a {2}; set b {2}; set c {1.25}; set d {1.000000000000000}; set n 0
    set k [catch {set w [while {[expr {$n < 0 && (0.5)}]} {
      set d [expr {$d}]
      incr b 1
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u6: [u6]"
proc u7 {} {
  set out {}
  foreach r {1 2} {
    set a {0.1}; set b {0.5}; set c {0.999999999999999}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 12 && (0.75)}]} {
      set d [expr {$a * $c}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u7: [u7]"
proc u8 {} {
  set out {}
  foreach r {1 2} {
    set a {0.25}; set b {1.000000000000000}; set c {0.5}; set d {0.000001}; set n 0
    set k [catch {set w [while {[expr {$n < 6 && ($a * $c + $d - ($a < $b && $a))}]} {
      set b [expr {(0.75 < $c + $b - -0.3 && 2)}]
      set a [expr {2}]
      incr b 5
      incr a 5
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u8: [u8]"
proc u9 {} {
  set out {}
  foreach r {1 2} {
    set a {1.000000000000000}; set b {2}; set c {-0.5}; set d {0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 5 && ($b - (1 < 1) * -0.3 - $b)}]} {
      set d [expr {$c}]
      set c [expr {0.125 + 1 < $d + 0.9 < 0.5 - 2}]
      set b [expr {($a + $a + $c < $b - 0.75 + 2)}]
      set b [expr {$b + $a - $a}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u9: [u9]"
proc u10 {} {
  set out {}
  foreach r {1 2} {
    set a {1}; set b {0}; set c {1.000000000000000}; set d {1.000000000000000}; set n 0
    set k [catch {set w [while {[expr {$n < 11 && ($c + -0.3 * 2 + $c + ((0.125 + 0.75) - $b < -0.3))}]} {
      set a [expr {($a - $a) - $b * $c + 2 - $c && $b}]
      incr c -2
      set d [expr {$b * $c + $b}]
      set a [expr {($a + -0.3)}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u10: [u10]"
proc u11 {} {
  set out {}
  foreach r {1 2} {
    set a {0}; set b {3}; set c {0.25}; set d {0}; set n 0
    set k [catch {set w [while {[expr {$n < 12 && ($b)}]} {
      set c [expr {1}]
      set a [expr {$b}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u11: [u11]"
proc u12 {} {
  set out {}
  foreach r {1 2} {
    set a {2}; set b {1.25}; set c {3}; set d {-0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 11 && (0.75 * 0.5 + 0.5 && $a * $a && $d)}]} {
      incr b 5
      set d [expr {$b}]
      set c [expr {((2 - $b < 0.75) < $b + -0.3 && 0.9 < $c)}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u12: [u12]"
proc u13 {} {
  set out {}
  foreach r {1 2} {
    set a {0.1}; set b {-0.5}; set c {1.000000000000000}; set d {1}; set n 0
    set k [catch {set w [while {[expr {$n < 3 && ($d + 0.9 * $d)}]} {
      set c [expr {$c}]
      set a [expr {$d - $a && 0.75 * 0.125 - 0.75}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u13: [u13]"
proc u14 {} {
  set out {}
  foreach r {1 2} {
    set a {0.1}; set b {0.1}; set c {3}; set d {1}; set n 0
    set k [catch {set w [while {[expr {$n < 6 && ($d && $a)}]} {
      incr a
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u14: [u14]"
proc u15 {} {
  set out {}
  foreach r {1 2} {
    set a {0.000001}; set b {-0.75}; set c {0.999999999999999}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 0 && (0.9)}]} {
      set c [expr {$c - $c - 0.125 * $c}]
      set c [expr {(0.9 + 0.9) - $d + -0.3}]
      incr a 1
      incr a 1
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u15: [u15]"
proc u16 {} {
  set out {}
  foreach r {1 2} {
    set a {1}; set b {1}; set c {1}; set d {-0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 1}]} {
      set b [expr {((0.9 - 0.75) < 0.9 * $a * $b + $a * $c < 2)}]
      set d [expr {($a + $d < $d < $c) - 0.9}]
      set d [expr {0.125 - ((0.75 + 1) * 0.125)}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u16: [u16]"
proc u17 {} {
  set out {}
  foreach r {1 2} {
    set a {1.000000000000000}; set b {0.5}; set c {1.25}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 1 && ($c < 0.5 * 0.9 * $b)}]} {
      incr b
      set a [expr {$d + $d * ($b * $a) * 1}]
      incr b 1
      set a [expr {($b + ($a * $c)) - $c - 0.125 * 0.9}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u17: [u17]"
proc u18 {} {
  set out {}
  foreach r {1 2} {
    set a {0.25}; set b {3}; set c {0.1}; set d {-0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 4 && ($b * $c)}]} {
      set a [expr {($c + 0.75 + 2 * $b - 0.75 * $b && $a)}]
      set b [expr {0.125}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u18: [u18]"
proc u19 {} {
  set out {}
  foreach r {1 2} {
    set a {0.000001}; set b {0.5}; set c {0.000001}; set d {0}; set n 0
    set k [catch {set w [while {[expr {$n < 12 && (($a + 0.9))}]} {
      set d [expr {0.9}]
      set b [expr {0.75}]
      set d [expr {$c}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u19: [u19]"
proc u20 {} {
  set out {}
  foreach r {1 2} {
    set a {0.25}; set b {0.5}; set c {0.1}; set d {0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 12 && ($b)}]} {
      set c [expr {((-0.3 - $b) < ($c * $d) + (0.9 && 0.75) * $c * $b)}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u20: [u20]"
proc u21 {} {
  set out {}
  foreach r {1 2} {
    set a {0.25}; set b {-0.5}; set c {0.000001}; set d {2}; set n 0
    set k [catch {set w [while {[expr {$n < 8 && (2)}]} {
      incr d
      incr c -2
      set b [expr {$a * $b - $c < (2 + $b && $b)}]
      incr c $d
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u21: [u21]"
proc u22 {} {
  set out {}
  foreach r {1 2} {
    set a {0.999999999999999}; set b {0}; set c {3}; set d {3}; set n 0
    set k [catch {set w [while {[expr {$n < 4}]} {
      incr b 5
      set d [expr {$c}]
      incr c -2
      set b [expr {$d}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u22: [u22]"
proc u23 {} {
  set out {}
  foreach r {1 2} {
    set a {1.000000000000000}; set b {0.000001}; set c {0.5}; set d {-0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 5 && ((1 - $a < $c && ($c + 0.9 && $c)))}]} {
      set b [expr {-0.3 * $d < -0.3 && 0.9 && -0.3}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u23: [u23]"
proc u24 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.5}; set b {0.000001}; set c {3}; set d {-0.75}; set n 0
    set k [catch {set w [while {[expr {$n < 1 && ((0.9 + 1) - 0.125 && $b + $b)}]} {
      incr b
      set d [expr {$d < $d + $a * $b * $d}]
      incr d 5
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u24: [u24]"
proc u25 {} {
  set out {}
  foreach r {1 2} {
    set a {0.999999999999999}; set b {2}; set c {0.999999999999999}; set d {0.1}; set n 0
    set k [catch {set w [while {[expr {$n < 2 && (($b + $b - 1 < 0.9 + 0.75))}]} {
      set a [expr {1 && $c < $c + -0.3 * 0.75}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u25: [u25]"
proc u26 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.75}; set b {0}; set c {-0.5}; set d {0.25}; set n 0
    set k [catch {set w [while {[expr {$n < 1 && (0.75)}]} {
      incr c $a
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u26: [u26]"
proc u27 {} {
  set out {}
  foreach r {1 2} {
    set a {-0.5}; set b {1.25}; set c {-0.5}; set d {0}; set n 0
    set k [catch {set w [while {[expr {$n < 0 && ($d * $d + $c - $b)}]} {
      incr d 5
      set b [expr {($a - -0.3 * $c)}]
      incr d -2
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u27: [u27]"
proc u28 {} {
  set out {}
  foreach r {1 2} {
    set a {1.25}; set b {3}; set c {0.5}; set d {3}; set n 0
    set k [catch {set w [while {[expr {$n < 7}]} {
      set a [expr {$b}]
      set a [expr {$c}]
      incr d 1
      incr c 5
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u28: [u28]"
proc u29 {} {
  set out {}
  foreach r {1 2} {
    set a {0.1}; set b {1.000000000000000}; set c {0}; set d {0.5}; set n 0
    set k [catch {set w [while {[expr {$n < 5 && ((2 && $d < $a + $d && $a))}]} {
      set a [expr {$b * $c - -0.3 - $c - $b}]
      incr b 1
      incr a 1
      set b [expr {$b + 0.5 + $b && $d + $a * 2}]
      incr n
    }]} m]
    lappend out $k $n $a $b $c $d [info exists w]
  }
  return $out
}
puts "u29: [u29]"
