# The same text and password give the same code on every run; decrypt restores it.
set code [encrypt {Hello, World!} secret]
puts $code
puts [decrypt $code secret]
puts [encrypt abc {}]
puts [decrypt YWJj {}]
puts [encrypt abc x]
puts [decrypt [encrypt abc x] x]
puts "<[encrypt {} pw]> [catch {encrypt {} pw}]"
puts "<[decrypt {} pw]>"
# A wrong password gives other bytes, not an error.
puts [string equal [decrypt $code wrong] {Hello, World!}]
# -var before or after the password; the last password wins.
set plain {some text}
set c1 [encrypt plain pw -var]
set c2 [encrypt plain -var other pw]
puts [string equal $c1 $c2]
set coded $c1
puts [decrypt coded -var pw]
# Line breaks in the Base64 text are allowed.
puts [decrypt "YWJj\nZGVm" {}]
# A text long enough that some scrambled bytes are 0 still comes back whole.
set long [string repeat abcdefghij 30]
puts [string equal [decrypt [encrypt $long key] key] $long]
