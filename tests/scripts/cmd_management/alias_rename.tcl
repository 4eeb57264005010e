# alias gives a second name; rename moves a name or removes it; running procedures keep theirs.
autoexec off
proc greet {who} { return "hi $who" }
alias hello greet
puts [hello bob]
puts "<[undef greet]>"
puts [hello amy]
puts [is_proc hello]
puts [catch {alias hello puts}]
puts [catch {alias x no_such_word}]
puts [catch {alias "" puts}]
puts "<[alias say puts]>"
say "said"
rename hello hey
puts [hey zed]
puts [is_command hello]
# A taken target is named as taken; a missing source as missing.
puts "[catch {rename hey puts} r] $r"
puts "[catch {rename no_such x} r] $r"
puts "[catch {rename no_such x -NOCOMPLAIN} r] $r"
puts [rename hey ""]
puts [is_command hey]
# A renamed built-in keeps working under its new name, and the table stays in order.
rename lindex aaa_first
puts [aaa_first {a b c} 1]
puts [is_command lindex]
rename aaa_first lindex
puts [lindex {a b c} 2]
puts "<[commands aaa*]>"
puts [string equal [commands] [lsort [commands]]]
proc self {} { rename self other }
puts "[catch {self} r] $r"
proc top {} { middle }
proc middle {} { rename top moved }
puts "[catch {top} r] $r"
puts [is_command top]
