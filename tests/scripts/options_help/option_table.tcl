# The option table, and autoexec's own command.
option expression on
option
option expression off
puts [option expression]
autoexec off
autoexec
autoexec ON
autoexec
autoexec on extra
