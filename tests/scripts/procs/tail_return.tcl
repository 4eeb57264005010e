# A body that ends in "return [cmd ...]": recursion through it, codes and errors coming back
# through every level, links to the callers' frames, and a return changed by the bracket itself.
autoexec off
proc sum {n acc} {
    if {[expr {$n == 0}]} { return $acc }
    return [sum [expr {$n - 1}] [expr {$acc + $n}]]
}
proc isEven {n} { if {[expr {$n == 0}]} { return 1 }; return [isOdd [expr {$n - 1}]] }
proc isOdd {n} { if {[expr {$n == 0}]} { return 0 }; return [isEven [expr {$n - 1}]] }
proc halves {n} { if {[expr {$n < 2}]} { return $n }; return [halves [halves [expr {$n / 2}]]] }
puts "sum [sum 300 0], 301 even [isEven 301], 500 even [isEven 500], halves [halves 900]"
proc down {n} { set ::deepest [level]; return [down [expr {$n + 1}]] }
puts "caught: [catch {down 1} r]"
puts "deepest: $::deepest, now at level [level]"
proc brk {} { return -code break b }
proc cont {} { return -code continue c }
proc viaBrk {} { return [brk]; puts "not reached" }
proc viaCont {} { return [cont] }
proc viaErr {} { return [error "failed deep"] }
puts "break: [catch {viaBrk} r] $r; continue: [catch {viaCont} r] $r; error: [catch {viaErr} r] $r"
proc inc {name} { upvar 1 $name v; return [incr v] }
proc viaUplevel {name} { return [uplevel 1 [list inc $name]] }
proc outer {} { set c 5; viaUplevel c; return [viaUplevel c] }
puts "through uplevel: [outer]"
proc nest {n} { if {[expr {$n == 0}]} { return [lindex {a b c} 1] } ; return [nest [expr {$n - 1}]] }
puts "nest: [nest 50]"
proc retwist {} { rename return plain_return; proc return {args} { puts "own return: $args" }; set x 1 }
proc changing {} { return [retwist]; puts "after the changed return" }
changing
rename return ""
rename plain_return return
proc fails {n} {
    if {[expr {$n == 0}]} { return [nosuchcommand $n] }
    return [fails [expr {$n - 1}]]
}
puts "deep error: [catch {fails 3} r] $r | $::errorInfo | $::errorLine"
fails 2
