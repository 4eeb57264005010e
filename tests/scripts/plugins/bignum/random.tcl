# rnd draws from the whole closed range.
lib moxel_bignum
set bad 0
for {set i 0} {< $i 3000} {incr i} {
    set v [big rnd 1 3]
    if {[big < $v 1] || [big > $v 3]} { incr bad }
    set seen($v) 1
}
puts "1 to 3: [lsort [array names seen]] out of range: $bad"
set bad 0
set top 0
for {set i 0} {< $i 2000} {incr i} {
    set v [big rnd 1 100]
    if {[big < $v 1] || [big > $v 100]} { incr bad }
    if {[big == $v 100]} { set top 1 }
}
puts "1 to 100: out of range $bad, 100 drawn $top"
set bad 0
for {set i 0} {< $i 500} {incr i} {
    set v [big rnd 10 99]
    if {[big < $v 10] || [big > $v 99]} { incr bad }
    set w [big rnd -5 5]
    if {[big < $w -5] || [big > $w 5]} { incr bad }
}
puts "10 to 99 and -5 to 5: out of range $bad"
puts "one value: [big rnd 5 5] [big rnd -0 0]"
set lo [string repeat 9 300]
set hi 1[string repeat 0 300]
set v [big rnd $lo $hi]
puts "long bounds: [big || [big == $v $lo] [big == $v $hi]]"
