# debug switch, debug print, assert.
puts [debug on]
puts [debug]
puts [debug OFF -quiet]
puts [debug -quiet]
debug print hello
debug print
puts <[debug print x]>

puts [assert 1]
puts "zero: [catch {assert 0} r] <$r>"
puts [assert 5 {== $_ 5}]
puts [assert 5 {== $_ 5} -v -line 7]
puts "fails with line: [catch {assert 4 {== $_ 5} -line 9} r] <$r>"
puts [assert abc {eq $v abc} -var v]
puts "default test with -var: [assert 3 -var n]"
puts "temporary gone: [vars _ -all -q] [vars v -all -q]"
set _ 1
puts "existing: [catch {assert 1}]"
unset _
const _ 2
puts "existing constant: [catch {assert 1}]"
proc p {} {
    puts "in a procedure: [assert 2 {== $_ 2}]"
    puts "bad test: [catch {assert 1 {nosuchcommand_at_all}}]"
}
option autoexec off
p
