# dateserial, date_to_ctime, double_to_ctime, ctime_to_double, day_of_week, is_leapyear, is_date,
# now, timer and ticks (the zone is UTC).
puts "[dateserial {2020 5 17}] [dateserial 2020 5 17] [dateserial 2020 5 17 12]"
puts "[dateserial 2020 - 17] [dateserial 1] [dateserial 1899 12 29 12] [dateserial 2020 2 29]"
puts [dateserial 9999 12 31 23 59 59]
puts [catch {dateserial 0}]
puts [catch {dateserial 2020 13}]
puts [catch {dateserial 2020 5 17 24}]
puts [catch {dateserial 2020 2 30}]
puts [catch {dateserial 2021 2 29}]
puts [catch {dateserial 2020 4 31}]
puts [catch {dateserial 10000}]

# date_to_ctime: a year alone is its 1 January; months by number or name; 64-bit times.
puts "[date_to_ctime 2020] [date_to_ctime 2020 5 17 12] [date_to_ctime 2020 may 17 12] [date_to_ctime 2020 December]"
puts "[date_to_ctime 2020 13] [date_to_ctime 2020 2 31] [date_to_ctime 2020 1 1 24] [date_to_ctime 2020 1 1 0 60]"
puts "[date_to_ctime 1960] [date_to_ctime 2040] [date_to_ctime 0]"
puts "[double_to_ctime 43968.5] [double_to_ctime 25569] [double_to_ctime 51136] [double_to_ctime 99999999]"
puts "[double_to_ctime [dateserial 2020 5 17 12 0 1]] [double_to_ctime -1.5]"
puts "[ctime_to_double 0] [ctime_to_double 1589716800] [ctime_to_double 2208988800] [ctime_to_double -86400]"

puts "weekdays: [day_of_week 17 5 2020] [day_of_week 5 3 2024] [day_of_week 29 2 2020] [day_of_week 1 1 2000]"
puts [catch {day_of_week 29 2 2021}]
puts [catch {day_of_week 31 4 2021}]
puts [catch {day_of_week 1 13 2020}]
puts [catch {day_of_week 1 1 999}]
puts "leap: [is_leapyear 2000] [is_leapyear 1900] [is_leapyear 2024] [is_leapyear 1500] [is_leapyear 1504]"

# is_date accepts what date accepts.
puts "texts: [is_date {}] [is_date 12:61] [is_date {2020/05/17 12:30}] [is_date 2020/05/17 12:30] [is_date 12:30] [is_date 2020/13/01] [is_date]"
puts "numbers: [is_date 43968.5] [is_date -693593] [is_date -693594] [is_date -693900] [is_date 2958465.5] [is_date 2958466]"

set gap [- [now] [ctime_to_double [now -ctime]]]
puts "now: [<= [- [clock seconds] [now -ctime]] 1] [< $gap 0.0001] [> $gap -0.0001]"
set a [ticks]
set b [ticks]
puts "ticks: [>= $b $a] [>= [timer] 0] [<= [timer] 4294967295]"
