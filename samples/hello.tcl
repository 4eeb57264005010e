# A first script: procedures, loops, lists and expressions.
puts "Hello from Moxel"

proc fibonacci {n} {
    if {[expr {$n < 2}]} {
        return $n
    }
    return [expr {[fibonacci [expr {$n - 1}]] + [fibonacci [expr {$n - 2}]]}]
}

set numbers {}
foreach i {1 2 3 4 5 6 7 8 9 10} {
    lappend numbers [fibonacci $i]
}
puts "Fibonacci: $numbers"
puts "Sorted down: [lsort -integer -decreasing $numbers]"
puts "Sum: [expr [join $numbers +]]"
puts "Shout: [string toupper {moxel runs scripts}]"
