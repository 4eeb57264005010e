# A long variable value taken as a word without a copy stays what it was when read, whatever the
# brackets after it in the same command do: an integer expr leaves it alone, anything that could
# change the variable makes the word a copy first.
set s ""
loop i 0 30 { append s "abcdefghij" }
set p 3
puts "integer expr: [string range $s $p [expr {$p + 4}]] [string length $s]"
puts "changed by the bracket: [string length [string range $s 0 [string length [append s XYZ]]]] [string length $s]"
puts "reset in the bracket: [string range $s 0 [string length [set s short]]] $s"
loop i 0 30 { append s "klmnopqrst" }
puts "expr with a command: [string range $s 0 [expr {[string length [set s gone]] + 1}]] $s"
loop i 0 30 { append s "uvwxyz0123" }
set n 2
puts "expr of a variable: [string range $s $n [expr {$n * 3}]]"
set t $s
puts "a non-integer expr: [string range $s 0 [expr {$n / 2.0 + [string length [set s ""]]}]] [string length $s]"
set s $t
# The same inside a procedure (its body compiled), and through eval of a text.
proc slices {text} {
    set out {}
    set p 0
    while {[expr {$p < 3}]} {
        lappend out [string range $text $p [expr {$p + 2}]]
        lappend out [string range $text 0 [string length [set text [string range $text 1 end]]]]
        incr p
    }
    return $out
}
puts "proc: [string length [slices $s]] [lindex [slices $s] 0] [lindex [slices $s] 2]"
eval {puts "eval: [string range $s 1 [expr {$n + 1}]] [string range $s 0 [string length [set s x]]]"}
# An operator or expr put in place of the built-in runs as written, and the word still reads whole.
set s $t
rename expr expr_builtin
proc expr {e} { global s; set s replaced; return [expr_builtin $e] }
puts "expr replaced: [string range $s 0 [expr {1 + 1}]] $s"
rename expr ""
rename expr_builtin expr
