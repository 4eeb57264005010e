# Writers that would grow a value past the limit from a value of 1.1 GB refuse with a clean error
# and leave every variable as it was; the interpreter goes on.
set a [string repeat x 1100000000]
set b $a
puts "append [catch {append b $a} m] [string length $b]"
set L [list y]
puts "lappend [catch {lappend L $a $a} m] $L"
set c keep
puts "concat [catch {set c [concat $a $a]} m] $c"
puts "format [catch {set c [format %s%s $a $a]} m] $c"
puts "word of two values [catch {set c "$a$a"} m] $c"
dict set d k1 $a
puts "dict set [catch {dict set d k2 $a} m] [dict size $d]"
set arr(1) $a
set arr(2) $a
puts "array get [catch {set c [array get arr]} m] $c"
unset arr d b a
puts "after [string length [string repeat y 1000]]"
