# The value's text form and the arithmetic operators of big, on the cases at their edges.
lib moxel_bignum
puts "text: [big + 007 0] [big + +5 0] [big + {} 0] [big + 12.9 0] [big + -12.9 0] [big + .5 0] [big + -0 0]"
puts "compare: [big == 007 7] [big == -0 0] [big == {} 0] [big < -0 0] [big != 1 01] [big >= -5 -5] [big <= 2 1]"
puts "sums: [big - 100 99] [big - 3 5] [big + -3 3] [big + 5 7 9] [big + 999999999999999999999 1]"
puts "products: [big * -5 0] [big * -5 -5] [big * 123456789123456789 987654321987654321]"
# Division is exact for operands of every length and truncates toward zero; % takes the sign of
# the dividend, fmod is the remainder of the magnitudes, or a smaller dividend of the divisor's sign.
puts "divide: [big / 99999 50000] [big / 7 2] [big / -7 2] [big / 7 -2] [big / -1 -2] [big / 5 -5] [big / 0 5]"
puts "remainder: [big % 99999 50000] [big % -7 2] [big % 7 -2] [big % -4 2] [big % 1 2]"
puts "fmod: [big fmod 7 2] [big fmod -7 2] [big fmod -1 -2] [big fmod 1 -2] [big fmod -2 -3] [big fmod -3 -2] [big fmod 5 5] [big fmod 7 1]"
puts "fdiv: [big fdiv 7 2] [big fdiv 1 3] [big fdiv 6 2] [big fdiv -1 2] [big fdiv 0 -5] [big fdiv 1 100000000000000000000]"
puts "mean: [big mean 1 2] [big mean -1 0] [big mean 1 2 3 4] [big mean 10 -10]"
puts "logic: [big && 1 0] [big && -3 4] [big || 0 -0] [big || 0 7] [big ! 0] [big ! -0] [big ! 5]"
puts "powers: [big ** 0 0] [big ** 3 4] [big pow -2 3] [big ** 1 99999999999] [big pow2 10] [big pow2 0]"
puts "2^600: [big == [big pow2 600] [big ** 2 600]] [string length [big pow2 600]]"
puts "max/min: [big max -0 -1] [big min 5 -5] [big max 12345678901234567890 12345678901234567891]"
puts "steps: [big ++ 41] [big -- -0] [big ++ -1] [big -- 1000000000000]"
puts "halves: [big div2 -7] [big div2 7] [big div10 7] [big div10 -7] [big div10 1234] [big abs -7]"
puts "even: [big is_even -4] [big is_even 7] [big is_even {}]"
puts "fib: [big fib 0] [big fib 1] [big fib 2] [big fib 10] [string length [big fib 30000]]"
puts "fact: [big fact 0] [big fact 20] [string length [big fact 1000]]"
puts "sqrt: [big sqrt 10] [big sqrt 16] [big sqrt 0] [big sqrt 1] [big sqrt 1000000000000000000000000000000]"
# The largest value there is, and every step of it.
set most [string repeat 9 6499]
puts "limit: [string length [big + $most 0]] [string length [big - $most 1]] [big == [big ++ [big -- $most]] $most]"
puts "square root of the largest: [string length [big sqrt $most]]"
