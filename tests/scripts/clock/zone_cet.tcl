# clock scan and clock format agree on the zone (Central European time here), so a round trip
# gives the same seconds, in winter and in summer.
puts "[clock scan 17 May 2020 12:00] [clock scan 17 Jan 2020 12:00] [clock scan 1 Jan 1970 01:00]"
puts [clock format 1589709600 -format {%Y-%m-%d %H:%M:%S %Z %z}]
puts [clock format 1579258800 -format {%Y-%m-%d %H:%M:%S %Z %z}]
foreach t {1589709600 1579258800 1616893200 1635645600 1600000000} {
    puts "$t [clock scan [clock format $t -format {%d %b %Y %H:%M:%S}]]"
}
# Before 1970 in this zone: 1970-01-01 00:00 local is before the epoch and answers 0.
puts [clock scan 1 Jan 1970]
# A wall time the clock skips reads with the offset before the jump (02:30 is 03:30 summer
# time); one it shows twice is the earlier moment (02:30 summer time).
puts "[clock scan 28 Mar 2021 02:30] [clock format [clock scan 28 Mar 2021 02:30] -format %H:%M%Z]"
puts "[clock scan 31 Oct 2021 02:30] [clock format [clock scan 31 Oct 2021 02:30] -format %H:%M%Z]"
