# Binary text, the bitwise operators and the shifts of big: negative values take part in two's
# complement with unlimited sign bits.
lib moxel_bignum
puts "and/or/xor: [big & 12 10] [big | 12 10] [big ^ 12 10] [big & 6 3] [big | 6 3] [big ^ 6 3]"
puts "negative: [big & -5 3] [big | -5 3] [big ^ -5 3] [big & 3 -5] [big & -4 7] [big | -4 7] [big ^ -1 5]"
puts "width: [big & 255 255 4] [big | 256 1 8] [big & -5 -1 4] [big | 1 2 0] [big & 255 255 -3]"
puts "not: [big ~ 5] [big ~ 0] [big ~ 7] [big ~ 8] [big ~ -3] [big ~ -1]"
puts "shift: [big << 5 3] [big >> 40 3] [big << -5 1] [big >> -7 1] [big >> -1 100] [big >> 7 100] [big << 0 1000000]"
puts "shift width: [big << 255 1 8] [big >> 255 1 4] [big << -1 4 8]"
puts "inttobin: [big inttobin 10] [big inttobin 10 -NOPREFIX] [big inttobin 0] [big inttobin 10 -other]"
# Built at run time: the script's radix pass reads a literal 0b1010 as the number 10.
set prefixed 0
append prefixed b1010
puts "bintoint: [big bintoint 1010] [big bintoint $prefixed] [big bintoint {}] [big bintoint 000101]"
set ones [string repeat 1 600]
puts "600 ones: [big == [big ++ [big bintoint $ones]] [big pow2 600]]"
puts "round trip: [big bintoint [big inttobin 123456789012345678901234567890 -noprefix]]"
