# decimal_to_roman and roman_to_decimal.
lib moxel_r2d
puts "info: [lrange [lib moxel_r2d -info] 0 1] [lib moxel_r2d -description] / [lib moxel_r2d -commands]"
foreach n {1994 1 4 9 14 40 90 400 3999 4000 10000 65537} { puts "$n: [decimal_to_roman $n]" }
puts "0: <[decimal_to_roman 0]> [catch {decimal_to_roman 0}] 65536: <[decimal_to_roman 65536]>"
puts "10001: [catch {decimal_to_roman 10001}]"
puts "-5: [catch {decimal_to_roman -5}]"
foreach r {MCMXCIV mcmxciv IV XLII {M M X} -X MMMMMMMMMM QQ {}} { puts "<$r>: [roman_to_decimal $r]" }
puts "past the range, not wrapped: [catch {roman_to_decimal [string repeat M 70]}]"
puts "10001: [catch {roman_to_decimal MMMMMMMMMMI}]"
puts "no argument: [catch {decimal_to_roman}] [catch {roman_to_decimal}]"
