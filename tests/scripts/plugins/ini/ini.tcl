# ini: reading and writing keys, booleans and arrays, and the failures.
option escape off
cd $env(MOXEL_TEST_TMP)
lib moxel_ini
puts "info: [lrange [lib moxel_ini -info] 0 1]"
puts "description: [lib moxel_ini -description]"
puts "commands: [lib moxel_ini -commands]"
set crlf [format %c%c 13 10]
proc show {path} { set h [open $path rb]; set t [read $h]; close $h; puts [string map [list [format %c 13] <CR>] $t] }
# Files are written with < and > for the brackets, which would run a command inside quotes.
proc put_file {path data} {
    set h [open $path wb]
    puts -nonewline $h [string map [list < [format %c 91] > [format %c 93]] $data]
    close $h
}
proc elements {name} {
    upvar $name a
    set out {}
    foreach i [lsort -integer [array names a]] { lappend out "$i=$a($i)" }
    return [join $out ", "]
}

put_file a.ini "; settings${crlf}<Main>${crlf}name=Fred ; a comment${crlf}spaced =no${crlf}twice=first${crlf}twice=second${crlf}< Other >${crlf}name=Bob${crlf}<>${crlf}name=never${crlf}"
puts "read: [ini read a.ini Main name] / <[ini read a.ini main spaced]> / [ini read a.ini MAIN TWICE] / [ini read a.ini other name]"
puts "missing: <[ini read a.ini Main nokey]> <[ini read a.ini NoSection name]> <[ini read no_such.ini Main name]>"

puts "write: [ini write a.ini Main name Jim] [ini write a.ini Main town Ely] [ini write a.ini New key value]"
show a.ini
puts "delete a key: [ini write a.ini Main town {}] / a section: [ini write a.ini Other {} {}]"
show a.ini
puts "refused: [ini write a.ini Main a=b x] [ini write a.ini {} k v] [ini write a.ini Main k "two${crlf}lines"]"

puts "bool write: [ini write bool a.ini Flags a yes] [ini write bool a.ini Flags b 1] [ini write bool a.ini Flags c nope]"
ini write a.ini Flags d maybe
puts "bool read: [ini read bool a.ini Flags a] [ini read bool a.ini Flags b] [ini read bool a.ini Flags c] <[ini read bool a.ini Flags none]>"
puts "not a boolean: [catch {ini read bool a.ini Flags d} m] <$m>"

set arr(1) one
set arr(2) two
set arr(3) {three and more}
puts "array write: [ini array write a.ini List item arr]"
puts "array read: [ini array read a.ini List item got] [elements got]"
ini write a.ini List item bare
puts "the bare key counts: [ini array read a.ini List item got2] [elements got2]"
puts "-max: [ini array read a.ini List item got3 -max 2] [elements got3]"
set existing untouched
puts "an existing variable: [ini array read a.ini List item existing] $existing"
set odd(1) a
set odd(name) b
puts "a subscript with no place: [catch {ini array write a.ini List odd odd} m] <$m> <[ini read a.ini List odd1]>"
puts "not an array: [catch {ini array write a.ini List item existing} m]"
puts "another array word: [catch {ini array list a.ini List item arr} m]"
puts "invalid: [catch {ini read a.ini Main} m] <$m>"
puts "too short: [catch {ini read a.ini} m]"
puts "unload: [lib moxel_ini -unload] [lib moxel_ini -loaded]"
