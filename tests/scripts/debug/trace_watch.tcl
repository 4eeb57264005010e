# trace and watch keep their lists in the interpreter; unknown words fail.
trace add puts
trace add puts
trace list
puts traced
trace remove *
trace list
puts untraced
# -glob appends every command matching the pattern, again on a second run.
trace add dump* -glob
trace add dump* -glob
trace list
trace remove dumpmem
trace list
trace remove *
trace add ""
trace remove ""
trace list
puts "bad subcommand: [catch {trace bogus}]"
puts "other log word: [catch {trace log on}]"
puts "add without word: [catch {trace add -glob}]"
puts "trace has no result: <[trace list]>"

# An existing entry that matches the new name as a pattern keeps it out.
watch add abc
watch add a*
watch list
watch remove *
watch list
watch add a*
watch add abc
watch list
watch remove a*
watch list
watch remove *
puts "unknown watch word: [catch {watch nothing x}]"

set xy 5
set xz {}
puts [watch trace x*]
puts [watch trace 5 -value]
puts [watch trace X* -nocase -line 12]
puts "halt: [catch {watch trace x* -halt} r] $r"
puts "halt by value: [catch {watch trace 5 -value -halt} r] $r"
