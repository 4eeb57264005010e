autoexec off
# A variable set from a real keeps the number beside its text: every reader of $x gives what the
# text gives, after every kind of write in between, at the top level, in a procedure's own
# variables and through links. The readers:
set readers {
    set out {}
    lappend out [catch {expr {$x + 0}} r] $r [catch {expr {$x * 2.0}} r] $r [catch {expr {$x}} r] $r
    lappend out [catch {expr {-$x - 0.5}} r] $r [catch {expr $x * 1} r] $r
    if {[catch {let y = {$x * 3}}]} { lappend out let-fails } else { lappend out $y }
    if {[expr {$x < 0.5}]} { lappend out lt } else { lappend out ge }
    set k 0
    while {[expr {$k < 3 && $x >= 0.25}]} { incr k }
    for {set j 0} {[expr {$j < 2 && $x != 0.0}]} {incr j} { incr k }
    lappend out $k [eval {expr {$x - 1.0}}] <$x>
    puts "LABEL: $out"
}
# Each write, then the readers.
set writes {
    fresh {set x [expr {START}]}
    append {set x [expr {START}]; append x 5}
    mid {set x [expr {START}]; mid x 9 1; string length $x}
    chomp {set x [expr {START}]; chomp x 2}
    lset {set x [expr {START}]; lset x 0 7.25}
    incr {set x 4; expr {$x * 1.5}; incr x}
    text {set x [expr {START}]; set x 1.50}
    blank {set x [expr {START}]; set x { 2.0}}
    upvar {set x [expr {START}]; change}
    truth {set x [expr {START}]; set x [expr {$x < 1.0}]}
}
set case 0
proc change {} {
    upvar 1 x y
    set y 0.125
}
proc make_body {start} {
    set body ""
    foreach {label write} $::writes {
        set w [string map [list START $start] $write]
        set r [string map [list LABEL $label] $::readers]
        append body "$w\n$r\n"
    }
    return $body
}
foreach start {{1.5 * 1.0} {0.1 + 0.2} {-0.0 * 1.0} {0.0 - 0.75} {100000000000000000000.0 * 10.0}
               {0.000001 / 3.0} {7.999999999999999 + 0.0000000000000005} {3 + 0.5} {2 * 3}
               {12345678.5 * 1.0} {1.50} {1e3}} {
    puts "== $start"
    set b [make_body $start]
    puts "-- top"
    eval $b
    incr case
    puts "-- procedure"
    proc local$case {} $b
    local$case
    puts "-- upvar"
    proc linked$case {} "upvar 1 x x\n$b"
    linked$case
}

# An array element behind a link: written through the link and through the array.
proc element {} {
    upvar 0 arr(k) x
    set x [expr {0.5 * 3.0}]
    puts "element: $x [expr {$x + 1.0}] $arr(k)"
    set arr(k) [expr {0.25 * 3.0}]
    puts "element: $x [expr {$x + 1.0}] $arr(k)"
    set arr(k) 2
    puts "element: $x [expr {$x + 1.0}] [expr {$arr(k) * 1.5}]"
}
element
set arr(k) [expr {0.5 * 5.0}]
upvar 0 arr(k) g
puts "global element: $g [expr {$g * 2.0}]"
set arr(k) 1.25
puts "global element: $g [expr {$g * 2.0}]"

# Texts that read as reals without being in the formatted form, set as text and read.
foreach t {1.50 { 2.0} 1e3 -5. .5 1.5e3 abc 12345678.000000000000000 -0.000000000000000} {
    set x $t
    set y [expr {$x * 1.0}]
    puts "<$t> [expr {$x + 0}] $y [expr {$x < 1.0}] [expr {$x}] [expr {$y + $x}]"
}
