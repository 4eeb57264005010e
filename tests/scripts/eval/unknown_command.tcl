autoexec off
puts before
no_such_command arg
puts after
