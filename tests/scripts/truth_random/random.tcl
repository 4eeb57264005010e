# Random numbers: the ranges the commands promise and rndseq's refusal to repeat itself.
proc within {cmd low high times} {
    for {set i 0} {< $i $times} {incr i} {
        set v [eval $cmd]
        if {|| [< $v $low] [> $v $high]} { return "$cmd gave $v" }
    }
    return ok
}
puts "rnd: [within {rnd 10 1} 1 10 300] [within {rnd -1 -10} 1 10 300] [within {rnd 0 0} 0 0 5]"
puts "rnd extremes: [rnd -2147483648 -2147483648] [rnd 4294967297 1]"
puts "rnd64: [within {rnd64 -5000000000 5000000001} 5000000000 5000000001 300] [within {rnd64 7 -3} 3 7 300]"
puts "rnd64 extremes: [rnd64 -9223372036854775808 9223372036854775807] [rnd64 3 3]"
puts "rnd64 wide: [within {rnd64 0 9223372036854775807} 0 9223372036854775807 300]"
puts "rndseq: [rndseq 5 5] [rndseq 5 5] [within {rndseq -1 2147483646} 2147483646 2147483647 50]"
set last [rndseq 1 2]
set alternates 1
for {set i 0} {< $i 50} {incr i} {
    set v [rndseq 1 2]
    if {== $v $last} { set alternates 0 }
    set last $v
}
puts "rndseq alternates: $alternates"
# Both draws reach every value of a small range.
proc covers {cmd} {
    set seen {}
    for {set i 0} {< $i 400} {incr i} {
        set v [eval $cmd]
        if {! [in $seen $v]} { lappend seen $v }
    }
    return [lsort -integer $seen]
}
puts "covers: [covers {rnd 1 6}] / [covers {rnd64 1 6}] / [covers {rndseq 1 6}]"
puts "refused: [catch {rnd &q 1}] [catch {rnd64 1 &z}]"
# srand seeds the run-time generator and leaves the result alone.
puts "srand: [setresult kept; srand 12] [setresult kept; srand]"
puts "counts: [catch {rnd 1}] [catch {rndseq 1 2 3}] [catch {rnd64}]"
