# Macros, conditionals and the rewritten calc and expr calls, run for real.
#define GREETING "hello world"
#define LIMIT 3
#define TWICE_LIMIT [calc LIMIT * 2]
puts {GREETING}
puts "GREETING stays quoted"
puts TWICE_LIMIT
#ifdef LIMIT
puts "limit is defined"
#else
puts "never printed"
#endif
#exec proc at_least {n} {return [expr {LIMIT >= $n}]}
#if [at_least 2]
puts "at least 2"
#endif
#if [at_least 9]
puts "never printed"
#endif
set a 4
puts [calc $a * ($a + 1)]   ;# a comment after code
puts [calc $a > 1 ? 10 : 20]
set y {[exit 9]}
puts [expr {$y == "x"}]
puts [expr {$a + 1}]
/* a block
   comment */
puts "tab:\there"
puts line_#__LINE__
