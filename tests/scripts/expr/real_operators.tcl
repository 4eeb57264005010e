# Real arithmetic gives the same values on every path that reads an expression: braced and
# unbraced expr, let, loop and if conditions (as scripts and as expressions), and procedure
# bodies (compiled). Each intermediate value is the one its text reads back as.
autoexec off
set x 0.1
set y -2.75
set z 3
set big 100000000000000000000.0
set tiny 0.000000000000000123
set nz -0.000000000000000
set h 12345.678901234567
set w 7.999999999999999
set e8 8.000000000000001
set half 0.1234567890123455
set q 0.250000000000000
set cases {
    {$x + $y} {$x * $x * $x} {2.0 * $x * $y + $z} {$y / 3} {$z / 2.0} {1 / 3.0} {$x - $x}
    {-$x * 2} {- $y} {$nz * 1.0} {$nz + 0.0} {0.0 - $tiny} {$tiny * $tiny} {$tiny * 1000.0}
    {$big * $big} {$big * 3.5} {$big + 0.5} {$h * $h} {$h / 7} {$w + 0.000000000000001}
    {$w * 1.0} {$e8 * 1.0} {$e8 + $e8} {$x ** 2} {2.0 ** 0.5} {10.5 % 3} {-7.5 % 2}
    {1.5e3 + 1.0} {2.0 * 1e2} {$z * 0.5 + 1} {7 / 2.0} {3 + 0.1 + 0.2} {0.1 + 0.2 == 0.3}
    {0.1 * 3 > 0.3} {$x < $y} {$x >= 0.1} {$nz == 0.0} {1.0 / 3.0 * 3.0 == 1.0}
    {$half + 0.0} {$half * 1.0 + 0.0000000000000001} {0.0000000000000005 * 1.0}
    {0.0000000000000004 * 1.0} {-0.0000000000000005 * 1.0} {4.0000000000000005 + 0.0}
    {0.9999999999999999 + 0.0000000000000001} {0.99999999999999995 * 1.0}
    {((($x * 3.3) * 3.3) * 3.3) * 3.3} {($y * $y - $x * $x) / ($y + $x)} {$x * $x > 0.01}
    {$big ** 20.0} {-($big ** 20.0)} {($big ** 20.0) - 1.0} {1.0 && 0.0} {0.5 || 0}
    {3.7 & 1} {1.0 / 0.0} {5.0 % 0.0} {$z * $z - 9.0} {3000000000.5 * 3000000000.5}
    {123456.789 * 0.001} {1.0 - 0.9} {-1.0 + 0.9} {(0.1 + 0.7) * 10.0} {$x != 0.1}
    {$y <= -2.75} {abc + 1.5} {0x10 * 1.5} {1.5 + {}} {6.02 * 7 / 3.0 - 1}
    {$q} {$q & 1} {$q / $nz} {$q && 1} {$q * 4 || 0} {($big ** 20.0) / $q} {$q ? 1 : 2} {[set q] * 2}
    {$q$q} {-$q} {-(-$q * 1.0)} {1 < 2 && 0.5 > 0.25} {3 || 0} {0 && 7}
    {$y ** 0.5} {($y ** 0.5) + 1.0} {($y ** 0.5) < 1.0} {($y ** 0.5) == ($y ** 0.5)} {$e8 * $w / $h}
}

proc show {label values} { puts "$label: [join $values |]" }

# The expression as one word, as a braced literal in a script of its own, and unbraced (the
# words substituted before expr joins them).
set word {}
set braced {}
set unbraced {}
foreach c $cases {
    if {[catch {set v [expr $c]}]} { set v error }
    lappend word $v
    if {[catch {set v [eval "expr {$c}"]}]} { set v error }
    lappend braced $v
    if {[catch {set v [eval "expr $c"]}]} { set v error }
    lappend unbraced $v
}
show word $word
show braced $braced
show unbraced $unbraced

# Compiled: each case as a literal braced expr in a procedure body, twice (the second run reads
# what the first kept).
set n 0
foreach c $cases {
    proc case$n {} [format {
        global x y z big tiny nz h w e8 half q
        set r [expr {%s}]
        return "$r [expr {%s}]"
    } $c $c]
    incr n
}
set compiled {}
for {set i 0} {[expr {$i < $n}]} {incr i} {
    if {[catch {set v [case$i]}]} { set v error }
    lappend compiled $v
}
show compiled $compiled

# let, and compound assignment through let.
let a = $x * 3.3 + $y
let b = 2.0 * $x * $y + $z
set f 1.5
let f += 0.1
let g = $f * 3.3 - $x
puts "let: $a $b $f $g"

# Conditions: a loop of real steps, as scripts and as expressions, and in a procedure.
proc steps {limit} {
    set s 0.0
    set k 0
    while {[expr {$s < $limit}]} {
        set s [expr {$s + 0.1}]
        incr k
    }
    return "$k $s"
}
puts "steps: [steps 1.0] [steps 2.5]"
set s 0.0
set k 0
while {[expr {$s * $s < 2.0}]} { set s [expr {$s + 0.07}]; incr k }
puts "while: $k $s"
set k 0
for {set s 1.0} {[expr {$s > 0.001}]} {set s [expr {$s / 3.0}]} { incr k }
puts "for: $k $s"
if {[expr {0.1 + 0.2 > 0.3}]} { puts "if: above" } else { puts "if: not above" }
option expression on
set s 0.0
set k 0
while {$s < 1.0} { set s [expr {$s + 0.1}]; incr k }
puts "expression while: $k $s"
if {0.1 * 3 >= 0.3} { puts "expression if: yes" } else { puts "expression if: no" }
option expression off
