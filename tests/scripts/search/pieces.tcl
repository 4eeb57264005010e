# Pieces of a text around a delimiter or a character of a set.
puts "stripto [stripto : a:b:c] [stripto : a:b:c -remove] [stripto - a:b:c] [stripto - a:b:c -remove]"
puts "striptor [striptor : a:b:c] [striptor : a:b:c -remove] [striptor - a:b:c] [striptor - a:b:c -REMOVE]"
puts "delims [stripto :: a::b::c] [striptor :: a::b::c] [stripto {} abc] [striptor : :abc -remove]"
puts "nocase [stripto X axbxc -nocase] [striptor X axbxc -nocase -remove]"
set path dir/sub/file.txt
puts "var [stripto / path -var -remove] [striptor / path -var]"
puts "strto [strto key=value =] [strto key=value = -right] <[strto abc =]> [strto abc {}]"
puts "strtor [strtor a.b.c .] [strtor a.b.c . -left] <[strtor abc .]> [strtor aXbxc x -nocase]"
puts "strto sets [strto {a b;c} {;,}] [strto Hello L -nocase] [strtor $path / -left]"
puts "extract [extract 123abc 0123456789] [extract abc 0123456789 none] [extract 12a45 0123456789 -offset 3]"
puts "extract more <[extract abc 0123456789]> [extract ABCdef abc -nocase] [extract 12 0123456789 x -offset 9]"
set n 42abc
puts "extract var [extract n 0123456789 -var]"
puts "filter [filter a1b2c3 123] [filter a1b2c3 123 -exclude] [filter AbC abc -nocase] <[filter abc xyz]>"
puts "cmp [cmp abcdef abc] [cmp abcdef abc 2] [cmp Hello hello -nocase] [cmp Hello hello] [cmp abcdef cde 3]"
puts "cmp more [cmp abcdef cdx 3 2] [cmp abc abc 9] [cmp ab abcd] [cmp abc abd 1 2]"
# A variable named by the first argument gives the text; the default length is that of the name.
set v axx
puts "cmp var [cmp v abc] [cmp v axx] [cmp v ax]"
