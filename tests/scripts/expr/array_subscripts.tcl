# Array elements whose subscripts hold variables, brackets or further elements read in a braced
# expression as they read in a word, on every path of expr.
set i 2
set j 3
set a(2) 20
set a(2,3) 23
set a(2\ 3) 32
set b(2) 2
set p(1) i
proc two {} { return 2 }

# Each form: as a word, through the expr command, as a bracketed braced expr (twice: the second
# run takes the cached program), and inside a larger expression.
proc paths {form} {
    set open {[}
    set close {]}
    set word [uplevel 1 "set _ $form"]
    set command [uplevel 1 [list expr $form]]
    set bracketed [uplevel 1 "set _ ${open}expr {$form}$close"]
    set cached [uplevel 1 "set _ ${open}expr {$form}$close"]
    set larger [uplevel 1 "set _ ${open}expr {($form + 1) * 2}$close"]
    puts "$form: $word $command $bracketed $cached $larger"
}
foreach form {{$a($i)} {$a($i,$j)} {$a([two])} {$::a($i)} {$a($b($i))} {$a($i $j)} {$$p(1)}} {
    paths $form
}
# A braced name with a subscript names the element of that array.
puts "braced: [expr {${a}($i) + 1}]"
# Quoted texts and operands that join a reference to other characters.
puts [expr {"<$a($i)|$a($i,$j)>"}]
puts [expr {x$a($i)y}]
puts [expr {"$a($i)$a($b($i))"}]

# Inside a procedure, global and local arrays.
proc local {n} {
    set c($n) [expr {$n * 100}]
    return [expr {$c($n) + $::a($::i)}]
}
puts [local 4]

# The unbraced form is substituted twice, as written.
puts [expr $a($i) + 1]

# Data never becomes code: a subscript value holding brackets or dollars is only a key.
set y {[exit 9]}
set d {$i}
set a($y) brackets
set a($d) dollar
set a($y,$d) both
puts [expr {$a($y)}]
puts [expr {$a($d)}]
puts [expr {$a($y,$d)}]
puts [expr {$a($y) == "brackets"}]

# The element read follows the subscript on every pass of a loop: no stale value is kept.
for {set k 0} {< $k 5} {incr k} { set sq($k) [* $k $k] }
set sum 0
for {set k 0} {< $k 5} {incr k} { set sum [expr {$sum + $sq($k)}] }
puts "sum $sum"
set sum 0
foreach k {4 0 4 1} { set sum [expr {$sum + $sq($k)}] }
puts "sum $sum"

# A missing element is reported as a word reports it, with code 1.
puts "code [catch {expr {$a(9) + 1}} msg]"
set none 9
puts "code [catch {expr {$a($none) + 1}} msg]"
puts "code [catch {expr {$nosuch($i)}} msg]"
puts "code [catch {expr {"x$a($none)"}} msg]"
puts "code [catch {expr {$a($nosuch)}} msg]"
puts "code [catch {set w $a($none)} msg]"

# Keys and values the element shortcut must hand back as a word reads them.
set bs {1\2}
set a($bs) backslash
set e(1) 007
set e(2) -5
set e(3) 9223372036854775807
set e(4) { 4 }
set k1 1
puts [expr {$a($bs)}]
puts [list [expr {$e($k1) + 1}] [expr {$e(2) * $e(2)}] [expr {$e(3) - 1}] [expr {$e(4) + 1}]]
set e(1) 12
puts [expr {$e($k1) + 1}]
set e(1) abc
puts "code [catch {expr {$e($k1) + 1}} msg] $msg"
set longname_0123456789012345678901234567890123456789012345678901234567890(1) long
puts [expr {$longname_0123456789012345678901234567890123456789012345678901234567890(1)}]
# An array reached through upvar and global, and one of the procedure's own.
proc linked {name} {
    upvar $name arr
    global e
    set own(x) 5
    set key x
    return [expr {$arr(2) + $e(2) + $own($key)}]
}
puts [linked e]
