# Fixed answers, the summary's shape, GUIDs, memory words and unknown words.
autoexec off
puts "[info tclversion] [info patchlevel] [info is_dll] [info lib]"
puts [lindex [split [info] "\n"] 0]
puts [string match "*Commands:\t*" [info]]
puts [expr {[info cmdcount] > 0}]
puts [expr {[info cmdcount] < [info cmdcount]}]
puts [string match "*/info/facts.tcl" [info script]]
puts [string equal [info scriptpath] [pwd]]
puts [expr {[string length [info executablename]] > 0}]
puts [string equal [info executablename] [info nameofexecutable]]
set g [info guid]
puts [string length $g]
puts [llength [split $g -]]
set lengths {}
foreach part [split $g -] { lappend lengths [string length $part] }
puts $lengths
puts [string index $g 14]
puts [in {8 9 A B} [string index $g 19]]
puts [string equal $g [string toupper $g]]
puts [string equal $g [info guid]]
puts [info memfoo]
puts [expr {[info memtotal] > 0 && [info memavail] <= [info memtotal]}]
puts [expr {[info memtotalvirtual] > 4294967296}]
puts [string match {*.??} [info mempercentfree]]
puts [catch {info bogus}]
puts [catch {info bogus more words}]
puts [catch {info memtotal extra}]
puts [info disktype C]
puts [expr {[lsearch [info disks] C] >= 0}]
puts [expr {[info disksize C] > 0}]
puts [info disktype Q]
