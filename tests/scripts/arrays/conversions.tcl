# Arrays built from lists and texts, and read back as texts and lists.
puts [list_to_array {x y} a 5]
puts "$a(5) $a(6)"
puts [list_to_array {p {} q} b]
puts [array_to_string b -join ,]
puts [string_to_array abc s -chars -asc]
puts [array_to_string s -join " "]
puts [string_to_array de s -chars -append]
puts [array_to_string s -start 3]
puts [array_to_string s -join - -stopstr 99]
puts [string_to_array {one

two words} lines]
puts $lines(1)
dim d 0
puts [array_to_list d]
array_set e k {a b}
puts [array_to_list e]
puts [array_to_list e out -values]
puts $out
puts [array_set c {x 1 y 2}]
puts "$c(x) $c(y)"
set p plain
puts [list_to_array {v w} p]
puts $p(1)
