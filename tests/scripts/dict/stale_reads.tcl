# Reads of a dictionary variable by its value ($d) after every kind of change: each read must see
# the dictionary as it is now. The dictionaries are long enough that $d reaches dict as the
# variable's own text; each scenario runs at the global level (through eval) and in a procedure.
# $d here is a plain text of the same entries: the text path as a reference.
proc reads {d} { return "[dict get $d a]/[dict item $d b -]/[dict size $d]" }
proc bump {name value} {
    upvar 1 $name v
    dict set v a $value
}
proc read_up {name} {
    upvar 1 $name v
    return [dict get $v a]
}

set scenarios {
    set pad [string repeat x 150]
    set d [dict create a 1 b 2 pad $pad]
    set e [dict create a E1 pad $pad]
    puts "start [dict get $d a] [dict item $d b -] [dict size $d] [dict filter $d b]"
    dict set d a 2
    puts "set [dict get $d a] [reads $d]"
    dict set d c 3
    puts "new key [dict get $d c] [dict size $d] [llength $d]"
    dict unset d c
    puts "unset [catch {dict get $d c}] [dict size $d] [dict item $d c none] [llength $d]"
    dict append d a x y
    puts "append [dict get $d a] [reads $d]"
    dict lappend d b {two words} 3
    puts "lappend [dict get $d b] [llength [dict get $d b]] [reads $d]"
    dict set d n k1 v1
    dict set d n k2 v2
    puts "nested [dict get $d n k2] [dict get $d n]"
    set d [dict create a 7 pad $pad]
    puts "set whole [dict get $d a] [dict item $d b gone] [dict size $d]"
    set d [dict merge $d {a 8 z 26}]
    puts "merge [dict get $d a] [dict get $d z]"
    dict clear d
    puts "clear [dict size $d] [catch {dict get $d a}] <$d>"
    dict set d a 9
    dict set d pad $pad
    puts "refill [dict get $d a] [dict size $d]"
    bump d 10
    puts "through a link [dict get $d a] [reads $d]"
    puts "read through a link [read_up d]"
    swap d e
    puts "swap [dict get $d a] [dict get $e a] [dict item $d b -] [reads $d] [reads $e]"
    swap d e
    puts "swap back [dict get $d a] [dict get $e a]"
    catch {let d = 5}
    puts "let refused [dict get $d a]"
    dict with d { set a 11 }
    puts "with [dict get $d a] local a=$a [reads $d]"
    set d {}
    puts "emptied [dict size $d] [dict item $d a none]"
    unset d
    dict set d a 12
    dict set d pad $pad
    puts "after empty [dict get $d a]"
    unset d
    puts "unset whole [info exists d]"
    dict set d a 13
    dict set d pad $pad
    puts "remade [dict get $d a] [dict size $d]"
    set d "a 14 pad $pad"
    puts "plain text [dict get $d a] [dict size $d]"
    set d [dict create a 15 pad $pad]
    puts "text of it [llength $d] [lsort [dict keys $d]] [string length $d]"
    dict set d a 16
    puts "text after a change [lsearch -inline $d 1*] [string length $d]"
    puts "read before the bracket changes it [dict get $d [dict set d a 17; list a]] [dict get $d a]"
    if {[expr {[dict get $d a] == 17}]} { puts "condition sees 17" }
    if {== [dict get $d a] 17} { puts "prefix condition sees 17" }
    puts "braced expr [expr {[dict get $d a] + 1}]"
    let x = [dict get $d a] * 2
    puts "let reads $x"
    # Growth: every read right after a write, through table rebuilds.
    set bad 0
    for {set i 0} {[expr {$i < 400}]} {incr i} {
        dict set d k$i $i
        if {[expr {[dict get $d k$i] != $i || [dict size $d] != $i + 3}]} { incr bad }
        if {[expr {$i > 0 && [dict item $d k[expr {$i - 1}] -] != $i - 1}]} { incr bad }
    }
    puts "growth mismatches $bad size [dict size $d] [llength $d]"
    for {set i 0} {[expr {$i < 400}]} {incr i 2} { dict unset d k$i }
    set bad 0
    for {set i 0} {[expr {$i < 400}]} {incr i} {
        set want -
        if {[expr {$i % 2}]} { set want $i }
        if {ne [dict item $d k$i -] $want} { incr bad }
    }
    puts "after removals mismatches $bad size [dict size $d] [llength $d]"
    # Two dictionaries read in turn.
    set f [dict create a F pad $pad]
    set out {}
    foreach round {1 2 3} {
        dict set f a F$round
        dict set e a E$round
        lappend out [dict get $f a][dict get $e a]
    }
    puts "in turn $out [reads $f] [reads $e]"
    puts "exists by name [dict exists d a] [dict exists d nope]"
    set ::g [dict create a G1 pad $pad]
    puts "global [dict get $::g a]"
    dict set ::g a G2
    puts "global after [dict get $::g a] [reads $::g]"
}

eval $scenarios
unset d e f
proc in_proc {} $::scenarios
in_proc
