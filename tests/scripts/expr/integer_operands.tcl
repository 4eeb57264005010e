# Integer operands in expressions give what the operator commands give for the same words,
# up to the 64-bit edges.
set pairs {
    {-7 2} {7 -2} {-7 -2} {7 2} {0 5} {5 -1} {-9223372036854775807 -1}
    {9223372036854775807 2} {1234567890123456789 10} {-1234567890123456789 7}
    {4611686018427387904 2} {999999999999999999 999999999999999999}
}
foreach p $pairs {
    set a [lindex $p 0]
    set b [lindex $p 1]
    set line {}
    foreach op {+ - * / %} {
        set e [expr "$a $op $b"]
        set c [$op $a $b]
        if {[expr {$e != $c}]} { puts "differs: $a $op $b: expr $e, command $c" }
        lappend line $e
    }
    puts $line
}
puts [expr {9223372036854775807 + 1}]
puts [expr {92233720368547758070 / 10}]
puts [catch {expr {5 / 0}}]
