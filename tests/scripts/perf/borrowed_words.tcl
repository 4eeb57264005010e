# Long values passed to readers: each command sees the value as it was when its word was read,
# whatever later words or brackets do to the variable.
proc repeated {piece count} {
    set out ""
    for {set i 0} {[expr {$i < $count}]} {incr i} { append out $piece }
    return $out
}
set s [repeated abcdefghij 30]
set l {}
for {set i 0} {[expr {$i < 100}]} {incr i} { lappend l item$i }
proc rounds {} {
    global s l
    set out {}
    for {set k 0} {[expr {$k < 3}]} {incr k} {
        lappend out [string index $s 12]
        lappend out [string length $s]
        lappend out [string range $s 295 end]
        lappend out [lindex $l 42]
        lappend out [llength $l]
        # A later word changes the variable: the earlier word keeps what it read.
        set keep $s
        lappend out [string index $s [string length [set s short]]]
        set s $keep
        set keepl $l
        lappend out [lindex $l [llength [set l {a b}]]]
        set l $keepl
        lappend out [string index $s 5 -var]
    }
    return $out
}
puts [rounds]
set big [repeated x 500]
set r [catch {string index $big $nosuch} msg]
puts "missing index: $r"
proc via_link {} {
    upvar big b
    return [string length $b]
}
puts [via_link]

# The command is looked up before its words are made: a bracket that replaces it before the
# command runs, on its very first run, is honoured, and the long word is still the value it read.
set long [repeated xyz 50]
proc take_over {} {
    rename lindex lindex_kept
    proc lindex {args} { return "replaced [string length [lindex_kept $args 0]] [lindex_kept $args 1]" }
    return 1
}
puts [lindex $long [take_over]]
rename lindex {}
rename lindex_kept lindex
puts [lindex $long 0]
