set name $env(MOXEL_TEST_TMP)/write-read.txt
set f [open $name w]
puts $f "first line"
puts $f "second" -nonewline
puts $f "\r\nthird"
puts [close $f]
set f [open $name]
puts [gets $f]
puts [gets $f line]
puts $line
puts [eof $f]
puts [gets $f]
puts [gets $f]
puts [eof $f]
puts [tell $f]
puts [rewind $f]
puts [tell $f]
puts [read $f -bytes 5]
puts [read $f -line]
puts [read $f]
puts [close $f]
set f [open $name rb]
puts [echo [read $f] -hex]
close $f
set f [open $name a]
puts $f "appended"
close $f
set f [open $name r]
puts [read $f]
close $f
