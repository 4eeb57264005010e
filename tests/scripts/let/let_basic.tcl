# let: targets, operators and the right-hand side.
autoexec off
let x = 1 + 2
puts "x=$x"
let a b c = 7
puts "$a $b $c"
let s := hello world
puts "s=$s"
let s := {a b} c
puts "s=$s"
set y 10
let x = $y * 2
puts "x=$x"
let n ++
puts "n=$n"
set n 5
let n --
puts "n=$n"
set f 1.5
let f += 2
puts "f=$f"
let g += 2
puts "g=$g"
array_set arr {k 1}
let arr(k) += 5
puts "arr(k)=$arr(k)"
let arr(k) ++
puts "arr(k)=$arr(k)"
puts "result: [let r = 6 / 3]"
let x
puts "not reached"
