# Day numbers hold local times: conversions go through the zone (Central European time here).
puts "[date_to_ctime 2020] [date_to_ctime 2020 7] [date_to_ctime 2020 5 17 12]"
puts "[double_to_ctime 43968.5] [ctime_to_double 1589709600] [ctime_to_double 0]"
puts "[date 2020/05/17 12:00 -ctime] [time 43968.5 -ctime] [time 43849.5 -ctime]"
# A day number's -format shows its own time, not one shifted by the zone.
puts [date 43968.5 -format {Y-m-d H:i}]
puts [date [ctime_to_double 1589709600] -format {Y-m-d H:i}]
puts "zone: [is_dst -bias] [is_dst -offset] [is_dst -standardname] [is_dst -daylightname]"
puts "dst now: [eq [is_dst] [eq [clock format now -format %Z] CEST]]"
puts [catch {is_dst -names}]
