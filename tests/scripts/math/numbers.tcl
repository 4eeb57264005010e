# The named numeric commands on their main paths.
puts "is_mod: [is_mod 10 5] [is_mod 10 3] [is_mod 10 0] [is_mod -6 3] [is_mod -9223372036854775808 -1]"
# With a script the answer is the script's completion code; the command itself succeeds.
set r keep
is_mod 10 0 {set r ran}
puts "is_mod b=0 runs nothing: $r"
puts "is_mod script: [is_mod 10 5 {set r ran}] $r, failing [is_mod 10 5 {error x}], no match [is_mod 10 3 {set r again}] $r"

puts "mode: [mode a b a c b a] [mode x y x y] [mode {} {} q q]"
puts "median: [median 3 1 2] [median 1 2 3 4] [median 1.2 1.7 1.5] [median 7]"
puts "mean: [mean 1 2] [mean 1 2 3 4] [mean abc 4]"
puts "ceil: [ceil 2.1] [ceil -2.1] [ceil 5] [ceil 1e300] [ceil -1e300]"
puts "atof: [atof 3] [atof -0.5x] [atof abc] ftoa: [ftoa 12345.678] [ftoa 0]"
puts "max/min: [max 3 0x10 7] [min 5 -2 9] [max -9223372036854775808] [min 4 4 4]"
# The first value reads as a plain decimal: its prefix is not seen. (The text is built at run
# time: the radix pass would turn a literal 0x10 into 16 before the command sees it.)
set hex 0
append hex x10
puts "first value: [max $hex 3] [max 3 $hex] [max 1 &b101 &h1f]"
puts "inrange: [inrange 105 100] [inrange 111 100] [inrange 111 100 20] [inrange -105 -100] [inrange 90 100] [inrange 89 100]"
puts "inrange percent: [inrange 100 100 -5] [inrange 101 100 -5] [inrange 5 -2147483648 1e300] [inrange -9223372036854775808 2147483647 1e300]"
puts "fmod: [fmod 7 3] [fmod -7 3] [fmod 7 -3] [fmod -7.5 -2] [fmod 5.5 1.25]"
puts "hextoint: [hextoint ff] [hextoint 0x1F] [hextoint &hA0] [hextoint {  7fffffffffffffff}] [hextoint zz] [hextoint FFFFFFFFFFFFFFFF] [hextoint 00000000000000000000001f]"
puts "fib: [fib 0] [fib 1] [fib 2] [fib 10] [fib 93] [fib -5]"
puts "fpart: [fpart 3.25] [fpart 3.25 2] [fpart -3.25 2] [fpart 3] [fpart 0.999 2] [fpart 2.05 4] [fpart 0.5 99]"
puts "fraction: [fraction 3.25] [fraction -3.25] integral: [integral 3.75] [integral -3.75] [integral 0.5]"
puts "round: [round 2.5] [round -2.5] [round 3.14159 2] [round 1.005 1] [round 2 3] [round 7 65538]"
puts "round places: [string length [round 1 32767]]"
puts "vfract: [vfract 0.25] [vfract 2.5 -float] [vfract 0.333] <[vfract 3]> <[vfract 0.9999999]> [vfract -2.5] [vfract 0.1234567]"
puts "vfract digits: [vfract 0.3333333 3] [vfract 0.142857 6] [vfract 0.142857 2] [vfract 1.750 -float 1] [vfract 0.0001]"
# Zeros of an exponent stay: 1e-300 is not 1e-3.
puts "vfract exponent: <[vfract 1e-300]> [vfract 2.5e-1] [vfract 1.25e0]"
puts "bit: [bit invert 1 -8] [bit invert 6 -16] [bit invert 1 -32] [bit invert 1] [bit invert -1] [bit invert 256 -8] [bit invert 1 -8 -64]"
