# time: day fractions, times of day, Unix times and the clock now (the zone is UTC).
puts "fractions: [time 12:30] [time 12:30:15] [time 00:00] [time 23:59:59]"
puts "times of day: [time 0.5] [time 1.75] [time -0.25] [time 43968.5]"
# The last tenth of a second of a day is still 23:59:59, never 24:00:00.
puts "end of day: [time 0.9999999] [time 0.99999] [time -0.9999999]"
puts "ctime: [time 25569 -ctime] [time 43968.5 -ctime] [time -ctime 43968.75]"
puts [catch {time 12:61}]
puts [catch {time 100 -ctime}]
puts [catch {time 3000000 -ctime}]

# The clock now: hh:mm:ss, and its separators.
puts "now: [string length [time]] [string length [time -noseconds]] [string index [time] 2]"
puts "separators: [string index [time -hyphen] 2] [string index [time -separator .x] 5] [string length [time -separator {}]]"
puts "now ctime: [<= [- [clock seconds] [time -ctime]] 1]"
