# map, the tokenisers, strsplit, concat and tab.
puts "map: [map {a 1 b 2} abcab] [map {ab X a Y} aab] [map -nocase {A x} aAa]"
set text hello
map {l L} text
puts "map var: $text"
puts "chartok: [chartok a,,b\;c {,;} parts] $parts(0)$parts(1)$parts(2)"
puts "strtok: [strtok a--b----c -- dashes] $dashes(0)$dashes(1)$dashes(2)"
puts "strsplit: [strsplit {a,b c,d} ,]"
puts "concat: <[concat { a } b {}]>"
puts "tab: <[tab]> <[tab 4]>"
