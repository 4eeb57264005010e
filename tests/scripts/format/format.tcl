# format: the specifiers, flags, widths and size marks.
puts [format x=%d 42]
puts [format {%5.2f|%-4s|%x|%X|%c|%o|%u} 3.14159 ab 255 255 65 8 7]
puts [format {%+d %+d %+.1f} 5 -5 2.26]
puts [format {%b|%b|%b} 5 0 -1]
puts [format {%I64d %lld %d %ld} 5000000000 5000000000 5000000000 5000000000]
puts [format {%u %x %I64x %llu} -1 -1 -1 -1]
puts [format {%*d|%-*d|%*d} 5 42 5 42 -5 42]
puts [format {%.*f|%.*s} 2 3.14159 3 abcdef]
puts "<[format {%d %d} 7]>"
puts "<[format x=%d]> <[format abc]> <[format 100%%]>"
puts "<[format {a% d} 5]> <[format {a%5} 5]> <[format a%]>"
puts [format {%E|%n|%p|%hd} xyz nope pq 12]
puts [format {%05d|%-05d|%.3d|%08.3f|%-8.2e|} 42 42 7 3.14159 31415.9]
puts [format {%e %g %g %f} 100000 0.0001 1e20 -0.5]
puts [format {%.3s|%10.3s|%-10s|} abcdef abcdef abc]
# "I64" is the size mark in either case; a blank where the letter should stand ends the text.
puts [format {%i64d|%I64d|%i64x|%I64X|%I64u} 5000000000 5000000000 -1 -1 -1]
puts "<[format {x%i64 bits} 7]>"
puts [format {%%d %5%|} 1]
puts [format {%c%c%c} 72 105 33]
puts [format {%s and %s} {a b} {}]
# Escapes in the format and in %s arguments are undone while the escape option is on.
set t {a\tb}
puts [format {[%s]} $t]
