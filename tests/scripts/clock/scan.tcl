# clock scan: free-form dates as local time (the zone is UTC).
puts [clock scan 17 May 2020 12:00]
puts [clock scan {17 May 2020 12:00}]
puts "[clock scan May 17, 2020] [clock scan 17. May. 2020] [clock scan may 17 20 08:30:00]"
puts "[clock scan 5/17/20] [clock scan 5/17/2020 08:30] [clock scan 17/May/2020] [clock scan 17/may/99]"
puts "[clock scan 1 Jan 1970] [clock scan 17 May 2100] [clock scan 31 Dec 9999 23:59:59]"
puts "runs of blanks: [clock scan {17   May  2020   12:00}]"
# One "/": this year.
puts "this year: [eq [clock format [clock scan 5/17] -format %Y] [clock format now -format %Y]] [eq [clock format [clock scan 17/May] -format %Y] [clock format now -format %Y]]"
# A time before the date is not split off: 12 and 00 are read as day and month.
puts [catch {clock scan 12:00 17 May 2020}]
puts [catch {clock scan 1/2/3/4}]
puts [catch {clock scan 17 May 1960}]
puts [catch {clock scan 32 May 2020}]
puts [catch {clock scan 13/17/2020}]
puts [catch {clock scan 5/32/2020}]
puts [catch {clock scan 5/17/}]
puts [catch {clock scan 17 Mai 2020}]
# Nothing that is a date, and a time that cannot be read, are errors (not 1970-01-01).
puts [catch {clock scan foo}]
puts [catch {clock scan 17 May 2020 25:00}]
puts [catch {clock scan {  }}]
puts [catch {clock scan}]
