# The clipboard store lives in this test's own folder; a second moxel process shares it.
setenv XDG_RUNTIME_DIR $env(MOXEL_TEST_TMP)
clipboard clear
puts "empty: [clipboard isempty]"
puts "set: [clipboard set abc]"
puts "get: [clipboard get]"
puts "append: [clipboard set def -append]"
puts "get: [clipboard get]"
puts "empty: [clipboard isempty]"
set reader $env(MOXEL_TEST_TMP)/reader.tcl
set f [open $reader w]
puts $f {puts "other process: [clipboard get]"; clipboard set {from the other process}}
close $f
spawn out $::exe_name $reader
puts -nonewline $out
puts "get: [clipboard get]"
clipboard clear
puts "empty: [clipboard isempty]"
puts "gettext: '[clipboard gettext]'"
