# A long list variable read by lindex and llength keeps its split: every kind of change to the
# value must show in the next read, on both sides of a link.
proc fresh {} {
    set out {}
    for {set i 0} {[expr {$i < 40}]} {incr i} { lappend out item$i }
    return $out
}
proc show {label} {
    global l
    puts "$label: [llength $l] [lindex $l 3] [lindex $l end] [lindex $l end-1]"
}
proc link_lset {} {
    upvar l v
    lset v 3 viaLink
}
proc link_lappend {} {
    upvar l v
    lappend v linkTail
}
set l [fresh]
show start
foreach {label change} {
    lappend       {lappend l tail}
    lset          {lset l 3 ITEM3}
    lset-longer   {lset l 3 {a b c}}
    append        {append l " more"}
    same-length   {set l [string toupper $l]}
    link-lset     {link_lset}
    link-lappend  {link_lappend}
    unset-set     {unset l; set l [fresh]}
    lreplace      {set l [lreplace $l 3 3 X]}
    swap          {set m [fresh]; lappend m other; swap l m}
    shortened     {set l {a b c d e}}
} {
    lindex $l 0
    eval $change
    show $label
}
# Nested indexes read the kept split's element.
set n {}
for {set i 0} {[expr {$i < 20}]} {incr i} { lappend n [list row$i [list x$i y$i]] }
puts "nested: [lindex $n 7 1 0] [lindex $n 19 0]"
lset n 7 1 {p q}
puts "nested after lset: [lindex $n 7 1 1] [llength $n]"
# Inner levels read from the kept split give what a fresh split gives: one index word or several,
# past the end, single elements, empty and quoted elements, and a bad quote inside.
lappend n {{only one}} {} {"q r" s} {a "b"
c} {{} x} [list [list [list deep]]]
foreach idx {
    {7 1 0} {7 {1 0}} {{7 1} 1} {7 5} {7 1 9} {20} {20 0} {20 0 1} {21 0} {22 0} {22 1}
    {24 0} {24 1} {25 0 0 0} {25 0 0 0 0} {99 0} {3 0 0 0 0} {7 -1}
} {
    puts "lindex $idx: [lindex $n {*}$idx]"
}
puts "bad quote: [catch {lindex $n 23 0} msg]"
