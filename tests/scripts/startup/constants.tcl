# The standard constants refuse assignment; ordinary standard variables do not.
puts [catch {set pi 4}]
puts [catch {set true 0}]
puts [catch {set argc 9}]
puts "$pi $true $argc"
set autoexec_ran 1
puts $autoexec_ran
