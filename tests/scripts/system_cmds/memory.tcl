# Raw blocks: malloc, memset, memcpy, free, checked against the blocks the interpreter handed out.
set p [malloc 10]
puts "address: [> $p 0] [> [string length $p] 5]"
puts [memset $p A 3]
binary memcpy v $p 4
puts [binary tohex v -var]
set q [malloc 8]
memset $q B 8
puts [memcpy $p $q 4]
binary memcpy v $p 5
puts [binary tohex v -var]
puts [memcpy $p $q 3 -t]
binary memcpy v $p 4
puts [binary tohex v -var]
# The whole block may be written, not a byte past it.
puts [memset $p C 10]
# (Messages naming addresses are kept off the expected output.)
option echo off
puts "past the end: [catch {memset $p C 11} r] <$r>"
puts "past the end of memcpy: [catch {memcpy $p $q 11}]"
puts "inside, from an offset: [memset [+ $p 9] D 1]"
puts "offset past the end: [catch {memset [+ $p 10] D 1}]"
option echo on
puts "not a block: [catch {memset 4096 A 1} r] <$r>"
puts "memcpy -t 1: [catch {memcpy $p $q 1 -t}]"
puts "memcpy 0: [catch {memcpy $p $q 0}]"
puts "memcpy from nowhere: [catch {memcpy $p 8 4}]"
puts "count 0: [catch {memset $p A 0}]"
# A variable's value text is filled and grows as needed.
set text abc
puts [memset text Z 5]
puts $text
puts [free p]
puts "freed variable: $p"
puts "free twice: [catch {free $q} r] [catch {free $q} r] <$r>"
puts "free 0: [catch {free 0} r] <$r>"
puts "free inside a block: [catch {free [+ [malloc 4] 1]}]"
puts "free of text: [catch {free abc}]"
puts "malloc 0: [catch {malloc 0}]"
puts "malloc -5: [catch {malloc -5}]"
puts "malloc 1 2: [catch {malloc 1 2}]"
puts "memset two words: [catch {memset 1 2}]"
