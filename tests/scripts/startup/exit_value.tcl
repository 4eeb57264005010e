puts before
exit 3
puts after
