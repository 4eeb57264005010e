# vb, ReverseWords, CharCount and WordCount.
lib moxel_vb
puts "info: [lrange [lib moxel_vb -info] 0 1] [lib moxel_vb -description] / [lib moxel_vb -commands]"
set r keep
puts "vb: [catch {vb anything}]"
puts "ReverseWords: <[ReverseWords {hello world}]> <[ReverseWords "ab\r\ncd\tef  gh\n"]> <[ReverseWords x]>"
puts "empty: [catch {ReverseWords {}} m] <$m>"
puts "CharCount: [CharCount "a b\tc\r\n\x80\xffz"] [CharCount {}] [CharCount \x7f]"
puts "WordCount: [WordCount {well-known and done}] [WordCount {a - b -c d-}] [WordCount {x1,y2;  z3}] [WordCount {}]"
puts "no argument: [catch {ReverseWords}] [catch {CharCount}] [catch {WordCount}]"
