# Subscripts of a -nocase array match without case; dim refuses an existing array.
puts [array_set n {Key 1 other 2} -nocase]
puts $n(KEY)
puts $n(OTHER)
dim d 10
puts [array_to_list d]
set d(a) {}
puts [array_to_list d]
dim d 5
puts "not reached"
