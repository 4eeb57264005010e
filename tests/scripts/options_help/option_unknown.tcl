puts before
option bogus on
puts after
