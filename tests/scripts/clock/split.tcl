# clock split: seconds into days, hours, minutes and seconds held in new variables.
puts [clock split 90061 d h m s]
puts "$d $h $m $s"
puts [clock split 200000 dd hh]
puts "$dd $hh"
# Names beginning with "-" are skipped and not counted, the last one included.
puts [clock split 90061 -a h2 -b s2]
puts "$h2 $s2"
puts [clock split 90061 d3 h3 m3 -]
# A variable that exists stops the command; those before it stay set.
set x 5
puts [catch {clock split 90061 d4 x m4}]
puts "$d4 $x [clock split 0 m4]"
puts [catch {clock split -1 a}]
puts [catch {clock split 5}]
proc inner {} { clock split 3661 d h m s; return "$d $h $m $s" }
puts [inner]
