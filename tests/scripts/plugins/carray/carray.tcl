# carray: creation, element access, 2-D access, sort, foreach, unset and their refusals.
lib moxel_carray
puts "info: [lrange [lib moxel_carray -info] 0 1]"
puts "description: [lib moxel_carray -description]"
puts "commands: [lib moxel_carray -commands]"
proc t {args} {
    set code [catch {uplevel 1 $args} res]
    puts "[join $args { }] => '$res' code $code"
}

# Growing an array made without sizes.
set h [carray create]
t carray count $h
t carray add $h a
t carray add $h {b c} rv
t carray count $h
t carray get $h 1 -list
t carray get $h 1 -rvalue
t carray item $h 99 none
t carray get $h 99
# Negative indexes are refused, not read as element 0.
t carray get $h -5
t carray set $h -1 x
t carray item $h -1 fallback
t carray delete $h -1
t carray delete $h 7 -nocomplain
t carray delete $h 0
t carray get $h 0
carray walk $h
t carray unset $h
t carray unset $h
t carray unset $h -NoComplain
t carray count $h

# Sizes: each must be at least 1, and a product past what one array holds is refused.
t carray create 0
t carray create 3 -2
t carray create 65536 65536 65536
t carray create 100000 100000

# Two-dimensional access on a 3 x 4 array.
set g [carray create 3 4]
t carray count $g
t carray set_2d $g 2 3 v
t carray get $g 11
t carray set_2d $g 3 0 v
t carray set_2d $g 0 4 v
t carray set_2d $g -1 0 v
t carray set_2d $g 1 1 five five-r
t carray get_2d $g 1 1 -tuple
t carray get_2d $g 1 1 -rvalue
t carray set_2d $g 1 1
t carray get $g 5
# Arrays of one or three dimensions have no (x, y) element: refused, element 0 untouched.
foreach sizes {{4} {2 2 2}} {
    set o [carray create {*}$sizes]
    t carray set_2d $o 1 1 written
    t carray get_2d $o 0 0
    t carray get $o 0
    carray unset $o
}

# Sorting: text order (signed first byte), numeric order, reverse, rvalue key.
set s [carray create]
foreach v {b a B} { carray add $s $v }
carray sort $s
puts "text: [carray get $s 0] [carray get $s 1] [carray get $s 2]"
set n [carray create]
foreach {v r} {10 x 9 y -3 z 12345678901234567890 w} { carray add $n $v $r }
carray sort $n -numeric
puts "numeric: [carray get $n 0] [carray get $n 1] [carray get $n 2] [carray get $n 3]"
carray sort $n -numeric -reverse
puts "reverse: [carray get $n 0] [carray get $n 1] [carray get $n 2] [carray get $n 3]"
carray sort $n -rvalue
puts "by rvalue: [carray get $n 0 -rvalue] [carray get $n 1 -rvalue] [carray get $n 2 -rvalue] [carray get $n 3 -rvalue]"

# foreach: continue goes on, break ends with its code, an error ends with 1.
set out {}
t carray foreach $n v r { if {== $v 9} continue; lappend out $v=$r }
puts "visited: $out"
set out {}
puts "break: [catch {carray foreach $n v { lappend out $v; if {== $v 9} break }}] $out"
proc early {n} { carray foreach $n v { return "returned at $v" }; return "ran through" }
puts [early $n]
t carray foreach $n v { error boom }
# The script may release the array it walks.
t carray foreach $n v { carray unset $n }
t carray count $n

# Bad words and handles.
t carray
t carray frob 1
t carray add 1
t carray count 999999
t carray count 0
