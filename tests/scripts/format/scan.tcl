# scan: conversions into variables, or the first value when no variable is left.
puts "[scan {12 34} {%d %d} a b] $a $b"
puts [scan {12 34} {%d %d}]
puts "[scan ff %x v] $v"
puts "[scan A %c v] $v"
puts "[scan {abc def} {%s %s} a b] $a $b"
puts "[scan 12345 %2i%3i a b] $a $b"
puts [catch {scan 12345 %2d%3d a b} m]
puts "a=$a"
puts "[scan 101 %b v] $v"
puts "[scan {7 110} {%d %b} a b] $a $b"
puts "[scan {7 110} {%b %d} a b]"
set v orig
puts "[scan abc %d v] $v"
puts "[scan 3.25 %5f v] $v"
puts "[scan 3.25 %f v] $v"
puts "[scan 2.5e3 %g v] $v"
puts "[scan 0.1234567890123 %lf v] $v"
puts "[scan {  x=5,y=7} x=%d,y=%d a b] $a $b"
# A literal, a blank too, is compared with one character of the text: a match moves on by one, a
# mismatch is ignored; either way it counts as consumed.
puts "[scan {x=5;y=7} x=%d,y=%d a b] $a"
puts "[scan {12   34} {%d %n} a n] $a $n"
puts "[scan {12   34} {%d   %n %d} a n b] $n $b"
puts "[scan {abc} {xyz%n} n] $n"
puts "[scan {  ab} {-a%n} n] $n"
puts "[scan {7} {%d..%n} a n] $n"
puts "[scan {5   6} {%d %d} a b] $a $b"
puts "[scan {ab cd ef} {%*s %s %n} a b] $a $b"
puts [scan {ab cd} {%s %s %n}]
puts "[scan {-12 +7} {%d %d} a b] $a $b"
puts "[scan {0x1f 017 9} {%i %i %i} a b c] $a $b $c"
puts "[scan {777 -10} {%o %x} a b] $a $b"
puts "[scan 12 %5d v] <$v>"
puts "[scan {abcdef} %3s v] $v"
puts "[scan {12 abc} {%d %s}]"
puts "[scan {1 2} {%d %% %d} a b] $a $b"
# The size mark: "I64" stays in the specifier; "i" ends one, so "%i64d" is "%i" and three literals.
puts "[scan 5000000000 %I64d v] $v"
puts "[scan {5000000000 7} {%i64d %d} v w] $v $w"
