# Variable lists, array counts and what info forwards.
autoexec off
proc v {} {
    set b 1
    set A 2
    set c 3
    const K 4
    return "[info vars] | [info locals ?] | [info vars a] | [info vars a -nocase] | [info vars -const]"
}
puts [v]
proc empty {} { return "<[info vars]>" }
puts [empty]
set "g one" 1
puts [expr {[lsearch [info globals g*] "g one"] >= 0}]
set arr(a) 1
set arr(b) 2
set arr(/hidden) 3
puts [info argcount arr]
set plain 1
puts [catch {info argcount plain}]
puts [catch {info argcount no_such}]
proc zz_one {} {}
puts [info procs zz*]
puts [info commands zz*]
puts [expr {[llength [info commands]] == [llength [commands]]}]
puts [string equal [info functions] [functions]]
puts [string equal [info FUNCTIONS] [functions]]
puts [catch {info functions s*}]
