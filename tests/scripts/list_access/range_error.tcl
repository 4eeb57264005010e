# lrange refuses a range past the end.
puts [lrange {a b c} 1 2]
puts [lrange {a b c} 0 5]
