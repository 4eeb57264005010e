# line count and line n: lines end at CR LF only.
lib moxel_line
puts "info: [lrange [lib moxel_line -info] 0 1] [lib moxel_line -description] / [lib moxel_line -commands]"
set two "a\r\nb\r\n"
set three "a\r\nb\r\nc"
set four "one\r\ntwo words\r\n\r\nfour"
puts "count: [line count $two] [line count $three] [line count {}] [line count "x\ny"] [line count "\r\n"]"
puts "count -var: [line count four -var]"
puts "unknown -var: [catch {line count nosuch -var}]"
puts "line 2 of four, 2: <[line 2 $four 2]>"
puts "line 1, 3: <[line 1 $four 3]>"
puts "line 4: <[line 4 $four]> line 4 of 9: <[line 4 $four 9]>"
foreach n {0 -1 5 9 x} { puts "line $n: <[line $n $four]>" }
puts "line with blank alone: <[line 2 $four]>"
puts "braced first: <[line 1 "{a b}\r\nz"]>"
set four2 $four
puts "-var 2: <[line 2 four2 -var 2]>"
puts "-array: [line 1 $four 3 -array got] [array size got] <$got(0)> <$got(1)> <$got(2)>"
set old(0) x; set old(1) y; set old(2) z; set old(3) w
puts "-array into a fuller array: [line 3 $four 5 -array old] [array size old] <$old(0)> <$old(1)>"
puts "-array name as the count word: [line 1 $four -array one 3] [array size one]"
puts "no argument: [catch {line count}]"
