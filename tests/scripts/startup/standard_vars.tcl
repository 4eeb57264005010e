puts "$tcl_version $tcl_threaded $tcl_cli $tcl_precision $win64"
puts "$pi $eof $true $false $NAN"
puts $qbf
puts "$autoexec_ran $tcl_cgi"
set pi 3
puts "not reached"
