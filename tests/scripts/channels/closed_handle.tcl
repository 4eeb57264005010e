set f [open $env(MOXEL_TEST_TMP)/closed.txt w]
close $f
puts "closed, now writing"
puts $f "late"
puts "not reached"
