# lset changes one element of a list it wrote before without a rewrite of the whole: the text must
# be what the general way gives, whatever the elements are and whatever changed the variable in
# between. m is changed through lset alone; r gets the same changes with its value made afresh
# before each (so every lset on it goes the general way): both must read the same.
proc fresh {} {
    set out {}
    for {set i 0} {[expr {$i < 6}]} {incr i} { lappend out [list r$i {a b} c$i] }
    return $out
}
set m [fresh]
lset m 0 0 start
set r $m
proc both {args} {
    global m r
    set cm [catch {lset m {*}$args}]
    set r [string range "x$r" 1 end]
    set cr [catch {lset r {*}$args}]
    if {[string equal "$cm $m" "$cr $r"]} { puts "lset $args: $cm [llength $m]" } else { puts "DIFFER after lset $args:\n  $m\n  $r" }
}
# Elements of every written form: bare, braced, quoted, empty, and ones that have no form that
# reads back alone (unbalanced braces with a quote, a trailing backslash).
set ob [format %c 123]
set cb [format %c 125]
set dq [format %c 34]
set bs [format %c 92]
proc start {} {
    global m r
    set m [fresh]
    lset m 0 0 start
    set r $m
}
both 1 1 {x y}
both 1 1 0 inner
both 2 0 {}
both 2 2 q${dq}uote
both 1 2 "line\nbreak"
both 1 0 "${bs}\$var ${bs}\[cmd\] ;"
both 0 1 1 {{nested} {braces}}
both 0 {whole row}
both 0 0 again
both 4 {}
both 5 0 filled
puts "m: $m"
# Each of these has no written form that reads back alone: the list around it changes shape, and
# the lsets after it must follow the general way's reading of that.
foreach value [list open$ob close$cb a${ob}b${dq}c tail$bs] {
    start
    both 3 1 $value
    both 3 2 next
    both 1 1 after
    puts "odd: [llength $m] [string length $m]"
}
start
# Indexes past the end and other refusals give the general way's errors and leave the text.
foreach path {{9} {1 9} {0 0 0 9} {-1} {end} {1 end}} {
    set before $m
    set code [catch {lset m {*}$path X}]
    puts "lset $path: $code [string equal $before $m]"
}
# Every kind of change between two lsets must show in the text the next lset starts from.
proc link_lappend {} {
    upvar m v
    lappend v linked
}
proc link_lset {} {
    upvar m v
    lset v 1 viaLink
}
foreach {label change} {
    lappend       {lappend m tail}
    append        {append m " more"}
    same-length   {set m [string toupper $m]}
    link-lappend  {link_lappend}
    link-lset     {link_lset}
    lreplace      {set m [lreplace $m 1 1 X]}
    unset-set     {unset m; set m [fresh]}
    swap          {set s [fresh]; lappend s other; swap m s}
    lindex-read   {lindex $m 1 1}
} {
    lset m 0 0 before-$label
    eval $change
    lset m 0 0 after-$label
    puts "$label: [llength $m] [lindex $m 0] | [lindex $m end]"
}
# Inside a procedure (its body compiled) the same.
proc matrix {n} {
    set c {}
    for {set i 0} {[expr {$i < $n}]} {incr i} {
        set row {}
        for {set j 0} {[expr {$j < $n}]} {incr j} { lappend row 0 }
        lappend c $row
    }
    for {set i 0} {[expr {$i < $n}]} {incr i} {
        for {set j 0} {[expr {$j < $n}]} {incr j} { lset c $i $j [expr {$i * 10 + $j}] }
    }
    lset c 1 {}
    lset c 2 2 {two words}
    return $c
}
puts "matrix: [matrix 4]"
