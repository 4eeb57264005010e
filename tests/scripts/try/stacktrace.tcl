# With the stack trace on, a report shows "Error: " and the commands running.
autoexec off
proc inner {} { set nope }
proc outer {} { inner }
option stacktrace on
catch {outer}
option stacktrace off
catch {outer}
