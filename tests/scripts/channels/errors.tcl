set f [open /tmp/moxel-script-channels-errors.txt w]
puts $f data
puts [close $f]
puts [eof 0]
puts [open /tmp/moxel-no-such-dir/none.txt]
