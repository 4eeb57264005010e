# =>> runs the command a member holds with further words as words; @> substitutes, then runs.
proc show {args} { puts "show got [llength $args]: $args" }
struct s {cmd 32 empty 4}
=> s.cmd show
=>> s.cmd 1 {2 3}
# Words holding brackets, braces or a dollar stay one word each and never run.
=>> s.cmd {[puts RAN]} "a}b" {$x} "{"
=> s.cmd {show [puts RAN] first}
=>> s.cmd last
puts "empty member runs nothing: [catch {=>> s.empty}]"
puts "missing member fails: [catch {=>> s.nothing}]"
proc fails {} { error "inside" }
=> s.cmd fails
puts "its failure is the command's: [catch {=>> s.cmd} m] $m"
@> {puts [+ 1 2]}
puts "@> answers as the script: [@> {set y [+ 2 2]}] $y"
option autoexec off
puts "@> failure: [catch {@> {[nosuchcommand_xyz]}}]"
