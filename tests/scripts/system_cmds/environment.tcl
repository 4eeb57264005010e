# setenv, getenv, util.
puts [setenv MOXEL_T1 hello]
puts [getenv MOXEL_T1]
puts [setenv MOXEL_T2 {C:\\dir}]
puts [getenv MOXEL_T2]
puts [setenv MOXEL_T1 ""]
puts <[getenv MOXEL_T1]>
puts <[getenv MOXEL_NEVER_SET_ANYWHERE]>
puts "refused name: [setenv a=b c] [setenv {} c]"
# Values are never cut.
set long 0123456789
for {set i 0} {< $i 9} {incr i} { append long $long }
puts [string length $long]
setenv MOXEL_LONG $long
puts [string length [getenv MOXEL_LONG]]
puts "env array unchanged: [llength [array names env MOXEL_T1]]"
puts <[util -source]>
puts [string match *system_cmds/environment.tcl [util -SCRIPTNAME]]
util nothing
puts "util without option: [catch {util}]"
