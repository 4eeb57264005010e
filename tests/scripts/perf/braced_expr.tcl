# A bracketed expr of one braced text: results, errors, nesting and codes as any other command.
set a 4
puts [expr {$a * 2}]
puts "[expr {$a + 1}]x"
puts [ expr {$a - 1} ]
puts [expr {[expr {$a * $a}] + 1}]
proc f {} { return [expr {7}] }
puts [f]
puts [expr {"abc"}]
puts [expr {$a > 3 ? "big" : "small"}]
set r [catch {set y [expr {$nosuch + 1}]} msg]
puts "caught $r"
proc g {n} {
    while {[expr {$n > 0}]} {
        set n [expr {$n - 1}]
        if {[expr {$n == 2}]} { break }
    }
    return $n
}
puts [g 5]
option stacktrace on
proc h {} { return [expr {1 / 0}] }
catch {h} msg
puts "after: $msg"
