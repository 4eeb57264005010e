# Bracketed commands as operands: integer results, other values, errors, codes, operators
# replaced between runs and while the operands run.
proc id {v} { return $v }
proc twice {v} { return [expr {[id $v] + [id $v]}] }
foreach v {0 7 -7 12345678901 4611686018427387904 1.5 0x10 007 abc " 3" ""} {
    puts "$v: [catch {expr {[id $v] * [id 2] - [id 1]}} r] $r"
}
puts [twice 21]
puts [expr {[id 9223372036854775807] + [id 1]}]
puts [expr {[id -9223372036854775807] - [id 1] + [id 0]}]
puts [expr {[id -9223372036854775807] - 1}]
puts [catch {expr {[id 5] / [id 0]}} r]
puts [catch {expr {[id 5] % [id 0]}} r]
puts [expr {[id 7] / [id -2]}]
puts [expr {[id 7] % [id -2]}]
puts [expr {[id 3] < [id 4]}][expr {[id 3] >= [id 4]}][expr {[id 3] == [id 3]}][expr {[id 3] != [id 3]}]
# What an operand leaves standing as the result, and the code of a bracketed return.
proc code_of {script} { set c [catch $script r]; return "$c $r" }
puts [code_of {expr {[return -code continue 4] + 1}}]
puts [code_of {expr {[id 4] + [return -code break 1]}}]
puts [code_of {expr {[error oops] + 1}}]
# The operator's command replaced between two runs of the same expression, then given back.
proc sum {a b} { return [expr {[id $a] + [id $b]}] }
puts [sum 2 3]
rename + plus_builtin
proc + {a b} { return "plus($a,$b)" }
puts [sum 2 3]
rename + {}
rename plus_builtin +
puts [sum 2 3]
# Replaced by an operand while the expression runs: the new command counts for its operator.
proc swap_plus {} {
    rename + plus_builtin
    proc + {a b} { return "late($a,$b)" }
    return 1
}
puts [expr {[swap_plus] + [id 2]}]
rename + {}
rename plus_builtin +
puts [expr {[id 1] + [id 2]}]
# Commands counted alike.
set before [cmdcount]
set x [expr {[id 1] + [id 2] * [id 3]}]
puts "$x [expr {[cmdcount] - $before}]"
# Operands that are not all integers: each command runs once, in text order, whichever operand
# turns out not to be a number.
set calls 0
proc counted {v} { global calls; incr calls; return $v }
foreach {a b} {1 2  1.5 2  1 abc  x 3  5 " 6"} {
    set calls 0
    set r1 [catch {expr {[counted $a] + [counted $b]}} m1]
    set x $b
    set r2 [catch {expr {[counted $a] * $x}} m2]
    set x $a
    set r3 [catch {expr {$x - [counted $b]}} m3]
    puts "<$a> <$b>: $r1:$m1 $r2:$m2 $r3:$m3 calls $calls"
}
set calls 0
puts "[catch {expr {[counted 1] + [error late]}} m] calls $calls"
puts "[catch {expr {[counted 4] / [counted 0]}} m] calls $calls"
