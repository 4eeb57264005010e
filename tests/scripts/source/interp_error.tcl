puts before
interp {set inner 1; set nosuch}
puts after
