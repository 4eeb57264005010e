# time runs a script count times while it succeeds and answers the microseconds per run.
set i 0
time {incr i} 1000 -quiet
puts "runs: $i"
set k 5
time {incr k} 0
time {incr k} -3
puts "no runs: $k"
set us [time {incr i} 10 -QUIET]
puts "answer: [>= $us 0] [== $us [int $us]] $i"
# A failing run stops the loop there; the command fails.
set j 0
puts "code: [catch {time {incr j; if {== $j 3} {error stop}} 10 -quiet}] runs: $j"
# A script that breaks out stops the loop with the break's code.
set n 0
puts "break: [catch {time {incr n; break} 5 -quiet}] runs: $n"
