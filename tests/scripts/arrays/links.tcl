# Writes through a link reach the linked array; a link to one element is no array.
set a(x) 1
upvar 0 a b
set b(z) 2
list_to_array {p q} b
puts [array_to_string a -join ,]
puts "$a(x) $a(z)"
upvar 0 a(x) y
set y(k) v
puts "not reached"
