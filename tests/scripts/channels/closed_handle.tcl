set f [open /tmp/moxel-script-channels-closed.txt w]
close $f
puts "closed, now writing"
puts $f "late"
puts "not reached"
