# Truth values, type tests, character codes and nibble packing.
puts "all: [all 1 2 3] [all 1 0 3] [all abc] [all -1 7x]; any: [any 0 0 5] [any 0 x] [any 0]"
puts "bool: [true] [false] [bool] [bool TRUE] [bool False] [bool 5] [bool abc] [bool -0] [true 0] [false 1] [true false]"
puts "sbool: [sbool 7] [sbool 0] [sbool x] [sbool -3]"
puts "is_list: [is_list {a b c}] [is_list word] [is_list {}] [is_list {  }] [is_list {{}}]"
set arr(1) x
set plain 1
proc scope {} { return "[is_array arr] [is_array ::arr]" }
puts "is_array: [is_array arr] [is_array plain] [is_array none] / [scope]"
set bs [chr 92]
puts "asc: [asc A] [asc {}] [asc ${bs}t] [asc $bs] [asc [chr 255]] [asc abc]"
# The code texts are built at run time: the radix pass would rewrite literals first.
proc pre {p v} { return "$p$v" }
puts "chr: <[chr 65]> <[chr [pre 0x 41]]> <[chr [pre 0b 1000001]]> <[chr [pre 0o 101]]> <[chr [pre &h 41]]> <[chr 0]> <[chr abc]>"
puts "chr offset: <[chr 65 1]> <[chr 65 257]> <[chr 65 1 2]> <[chr 0 97]>"
puts "chr overflow: [catch {chr 256}] [catch {chr 65 -1}] [catch {chr -1}] [catch {chr [pre 0x FFFFFFFF] 1}]"
set m [mkn 12.5]
puts "mkn: [string length $m] [tohex $m] cvn: [cvn $m] <[mkn {}]> [cvn [mkn {-1,234.5 6}]] [cvn [mkn 12a34]] [cvn [mkn 123]]"
puts "counts: [catch {asc a b}] [catch {is_list}] [catch {chr}] [catch {all}]"
