# Casts keep the low bits of the 64-bit value and print the type's form.
puts "[char 200] [char 127] [char 128] [uchar -1] [uchar 256] [short 40000] [ushort 70000] [ushort -1]"
puts "[long 4294967296] [long 2147483648] [ulong -1] [ulong 4294967297] [uint 5] [unsigned -1]"
puts "[int 3.7] [int -3.7] [int abc] [int { 12x}] [wide 9223372036854775808] [signed 18446744073709551615]"
puts "[int -9223372036854775808] [uint -9223372036854775808] [char -9223372036854775808]"
# Prefixed texts, built at run time (the radix pass would rewrite literals first).
proc pre {p v} { return "$p$v" }
puts "[int [pre 0x 10]] [int [pre &h 10]] [int [pre 0b 101]] [int [pre 0o 17]] [int [pre 0X ff]] [int [pre &B 11]]"
puts "[uchar [pre 0x 1ff]] [long [pre 0x ffffffff]] [ulong [pre &h ffffffffffffffff]]"
puts "unknown type: [catch {int &q}] [catch {uchar [pre & 12]}]"
puts "[double [pre 0x 10]] [float 1.5] [double 2.5e3] [double 1e3] [double -0.25] [float 7]"
puts "[double 9007199254740993] [double 123.]"
puts "counts: [catch {int}] [catch {double}]"
