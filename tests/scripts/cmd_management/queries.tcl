# Which commands and procedures exist, and which procedures are running.
autoexec off
puts [is_command puts]
puts [is_command ::puts]
puts [is_command no_such_word]
proc zz_b {} {}
proc zz_a {} {}
proc zz_c {} {}
alias zz_d puts
# Byte order, pattern case ignored; procs leaves out the alias of a built-in.
puts [commands zz*]
puts [commands ZZ_?]
puts [procs zz*]
puts "<[procs no_such*]>"
puts "<[commands no_such*]>"
set words [commands is_*]
puts [expr {[lsearch $words is_active] < [lsearch $words is_command] && [lsearch $words is_command] < [lsearch $words is_proc]}]
puts [expr {[llength [commands]] == [llength [commands *]]}]
puts "[is_proc zz_a] [is_proc puts] [is_proc zz_d] [is_proc nothing]"
# is_active: 1 in the procedure itself, 2 in one it called, 0 elsewhere.
proc outer {} { return "[is_active outer] [inner]" }
proc inner {} { return "[is_active inner] [is_active outer] [is_active zz_a]" }
puts [outer]
puts [is_active outer]
puts [catch {is_command a b}]
puts [catch {is_proc}]
puts [catch {is_active}]
