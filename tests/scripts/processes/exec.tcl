# exec, @ and unknown words run their words as one command line of the command interpreter and
# answer its exit code.
puts "exit [exec exit 3]"
puts "at [@ exit 2]"
puts "false [exec false]"
puts "auto [sh -c {'exit 4'}]"
true
puts "autoexec ok"
# Pipes, redirection and lists of commands work: the words are not quoted one by one.
exec echo a | tr a b
set f $env(MOXEL_TEST_TMP)/exec_redirect.txt
exec echo x > $f
exec echo y >> $f
puts -nonewline "file:[readfile $f]"
exec wc -l < $f
cat $f | tr xy XY
exec test -e $f && echo exists || echo missing
exec false {;} echo after false
file delete $f
# Words with blanks or shell characters must be quoted by the script.
exec printf {'<%s>'} {a b}
exec printf {'<%s>'} {'a b'}
exec echo {'$HOME;x'}
puts ""
puts "before"
exec printf {'child\n'}
puts "after"
