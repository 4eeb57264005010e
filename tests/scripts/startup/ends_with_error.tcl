puts before
set nosuch_variable
puts after
