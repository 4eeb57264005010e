# date now and the fields of today (the zone is UTC).
set today [date]
puts "today: [string length $today] [string index $today 4] [string index $today 7]"
puts "separator: [string length [date -separator {}]] [string index [date -separator .] 4]"
puts "year: [eq [date -year] [clock format now -format %Y]]"
puts "month: [eq [date -month] [clock format now -format %N]]"
puts "day: [eq [date -day] [clock format now -format %D]]"
puts "yday: [ne [string index [date -yday] 0] 0] [<= [date -yday] 366]"
set gap [- [date now] [now]]
puts "now: [< $gap 0.0001] [> $gap -0.0001]"
puts "now -format: [eq [date now -format Y] [date -year]]"
