# A procedure on_error receives reports instead of the console; its own failures are dropped.
autoexec off
proc on_error {} { puts -nonewline "on_error got: $::errorMsg" }
puts [catch {set missing}]
proc q {} { set alsomissing }
puts [catch {q}]
puts "error does not report: [catch {error quiet}]"
