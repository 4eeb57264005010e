# undef removes names; -glob removes by pattern; clearprocs removes procedures.
autoexec off
proc my_a {} {}
proc my_b {} {}
proc mine {} {}
alias my_puts puts
puts [undef -glob my* -proc]
puts "[is_command mine] [is_command my_puts]"
proc lone {} {}
# Without -glob an option word is a name: lone goes, then -proc is not there.
puts "[catch {undef lone -proc} r] $r"
puts [is_command lone]
puts "[catch {undef no_such -nocomplain} r] <$r>"
puts [catch {undef -glob ""}]
proc selfkill {} { undef selfkill }
puts [catch {selfkill}]
puts [is_proc selfkill]
proc quiet {} { undef quiet -nocomplain; return still }
puts [quiet]
proc parent {} { child }
proc child {} { undef parent }
puts [catch {parent}]
proc parent2 {} { child2 }
proc child2 {} { undef -glob parent2 }
puts [catch {parent2}]
proc n1 {} {}
proc n2 {} {}
proc n3 {} {}
puts [clearprocs n*]
puts [procs n*]
proc cp1 {} { clearprocs cp* }
proc cp2 {} {}
puts [cp1]
puts [procs cp*]
puts [clearprocs no_such* -nocomplain]
# apply reaches undef through its handler, whatever the word is called now.
rename undef gone
puts [apply {{x} {return [* $x 2]}} 21]
puts "<[procs *-*-*-*-*]>"
rename gone undef
