# The zone without daylight saving.
puts "zone: [is_dst] [is_dst -bias] [is_dst -offset] [is_dst -standardname] [is_dst -daylightname]"
