# An ASCII Mandelbrot set of BENCH_N rows by 96 columns: real arithmetic in braced expr, in the
# loop condition and in a procedure; the escape counts are summed at the end.
set n 80
if {[info exists env(BENCH_N)]} { set n $env(BENCH_N) }
set width 96
set limit 60
set chars " .:-=+*%#@"

proc orbit {cr ci limit} {
    set zr 0.0
    set zi 0.0
    set zr2 0.0
    set zi2 0.0
    set i 0
    while {[expr {$i < $limit && $zr2 + $zi2 < 4.0}]} {
        set zi [expr {2.0 * $zr * $zi + $ci}]
        set zr [expr {$zr2 - $zi2 + $cr}]
        set zr2 [expr {$zr * $zr}]
        set zi2 [expr {$zi * $zi}]
        incr i
    }
    return $i
}

set total 0
set y 0
while {[expr {$y < $n}]} {
    set ci [expr {2.4 * $y / ($n - 1) - 1.2}]
    set line ""
    set x 0
    while {[expr {$x < $width}]} {
        set cr [expr {3.2 * $x / ($width - 1) - 2.3}]
        set i [orbit $cr $ci $limit]
        incr total $i
        append line [string index $chars [expr {$i * 9 / $limit}]]
        incr x
    }
    puts $line
    incr y
}
puts "total $total"
