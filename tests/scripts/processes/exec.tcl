# exec, @ and unknown words run programs and answer their exit codes.
puts "exit [exec sh -c {exit 3}]"
puts "at [@ sh -c {exit 2}]"
puts "builtin [exec exit 5]"
sh -c {exit 4}
true
puts "autoexec ok"
# Every word reaches the program as it was written.
exec printf {<%s>} {a b} {it's} {"q"} {$HOME} {a;b} {`id`}
puts ""
puts "before"
exec printf "child\n"
puts "after"
