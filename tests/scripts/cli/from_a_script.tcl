# The command line's words inside a running script: load reads a script into a variable and
# fails on a missing file, run fails as its load does, result names the last completion code and
# refuses other options, prompt prints nothing, logo prints its four lines.
cd $env(MOXEL_TEST_TMP)
set f [open held.tcl w]
puts $f {puts "held script"}
close $f
load held text -quiet
puts "into a variable: $text"
puts [catch {load none.tcl} m -quiet]
puts $::errorMsg
puts [catch {run none.tcl} m -quiet]
puts $m
catch {error boom}
puts "[result] [result -code]"
puts [catch {result -bogus} m -quiet]
puts $::errorMsg
prompt "new> "
prompt -reset
logo
