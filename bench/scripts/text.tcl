# Text processing: a file of records written with format, read back with gets, fields split and
# counted in an array, totals formatted.
set n 20000
if {[info exists env(BENCH_N)]} { set n $env(BENCH_N) }
set path /tmp/moxel-bench-text-[pid].txt
set f [open $path w]
for {set i 0} {[expr {$i < $n}]} {incr i} {
    puts $f [format "%05d,item%d,%d,%s" $i [expr {$i % 37}] [expr {($i * 7) % 1000}] [expr {$i % 3 == 0 ? "red" : "blue"}]]
}
close $f
set f [open $path r]
set lines 0
while {[expr {[gets $f line] >= 0}]} {
    set fields [split $line ,]
    set key [lindex $fields 1]
    if {[info exists count($key)]} { incr count($key) } else { set count($key) 1 }
    if {[info exists sum($key)]} { incr sum($key) [lindex $fields 2] } else { set sum($key) [lindex $fields 2] }
    incr lines
}
close $f
file delete $path
set out {}
foreach key [lsort [array names count]] {
    append out [format "%-8s %6d %10d\n" $key $count($key) $sum($key)]
}
puts -nonewline $out
puts $lines
