# Stack variables: capacity, order, items, loops and the answers for missing or foreign names.
puts "create [stack create s 2]"
puts "push [stack push s a b]"
puts "overflow [catch {stack push s c} r] <$r> count [stack count s]"
puts "pop [stack pop s] [stack pop s] <[stack pop s]> empty [stack is_empty s]"
stack unset s
stack create s 5
stack push s a b c
puts "list <[stack list s]> listr <[stack listr s]> peek [stack peek s] size [stack size s]"
puts "items [stack item s 0] [stack item s 9] [stack item s 9 none] [stack item s 0 x -end] [stack item s 0 -end]"
puts "empty word not stored: [stack push s {}]"
stack push s {two words}
puts "one item with blanks: [stack pop s]"
stack foreach s v { puts "up $v"; break }
stack foreach s v { puts "down $v" } -r
set total ""
stack foreach s v { if {eq $v b} continue; append total $v }
puts "continue skips: $total"
proc count_in {} { global s; stack foreach s v { if {eq $v b} { return "found b" } }; return none }
puts [count_in]
stack foreach s v { stack unset s -nocomplain; puts "visited $v" }
puts "body removed the stack: [is_set s]"

puts "missing: [catch {stack peek t} r] <$r>"
puts "quiet missing: [catch {stack peek t -nocomplain} r] <$r> <[stack pop t -nocomplain]> [stack count t -nocomplain] [stack unset t -nocomplain]"
# -nocomplain is noted only for a missing stack and for unset: push stores it as an item, and a
# subcommand of exactly three words no longer has that count.
stack create q 3
puts "push the word: [stack push q a -nocomplain] <[stack list q]> [stack push none -nocomplain] [is_set none]"
puts "peek with it: [catch {stack peek q -nocomplain}] [stack item q 5 -nocomplain] [stack unset q -nocomplain] [is_set q]"
stack create s 1
puts "again: [catch {stack create s 3} r] <$r>"
set x 1
puts "plain: [catch {stack peek x} r] <$r>"
puts "unknown: [catch {stack frob s}]"
puts "clear [stack clear s] unset [stack unset s] exists [is_set s]"
proc local {} { stack create ls 3; stack push ls q; return [stack list ls] }
puts "local stack [local], gone after: [is_set ls]"
