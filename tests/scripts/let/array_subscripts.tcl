# let reads array elements with variable subscripts as a word reads them, substituted by the
# command line first or by let itself.
set i 2
set j 3
set a(2) 20
set a(2,3) 23
set b(2) 2
proc two {} { return 2 }
let r = $a($i) + 1
puts "r=$r"
foreach word {{$a($i)} {$a($i,$j)} {$a([two])} {${a}($i)} {$::a($i)} {$a($b($i))}} {
    let r = $word
    puts "$word -> $r"
}
# A braced word of a reference and more is an expression.
let r = {$a($i) * 2 + $a($i,$j)}
puts "r=$r"
let r += {$a($i) / 4}
puts "r=$r"
# A value holding brackets is data.
set y {[exit 9]}
set a($y) data
let r = {$a($y)}
puts "r=$r"
# In a loop the element follows the subscript.
set sum 0
foreach k {2 2 2} { let sum = {$sum + $a($k)} }
puts "sum=$sum"
# A missing element stops let with code 1 and stores nothing.
set r kept
puts "code [catch {let r = {$a(9)}} msg] r=$r"
puts "code [catch {let r = {$nosuch}} msg] r=$r"
puts "code [catch {let r = {$a(9) + 1}} msg] r=$r"
