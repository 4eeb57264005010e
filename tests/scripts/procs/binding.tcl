# Formal arguments: defaults, missing and extra words, args.
proc p {a {b 5}} { puts "a=<$a> b=<$b>" }
p 1
p
p 1 2
proc two {a b} { puts "two: $a $b" }
two x y z w
proc rest args { puts "args=<$args>" }
rest x
rest "x y"
rest "x y" z
rest
rest a {} b
proc mixed {first args} { puts "first=$first rest=<$args>" }
mixed 1 2 3
proc quoted {{q "with blank"}} { puts "q=<$q>" }
quoted
proc emptydef {{e {}} {f ""}} { puts "e=<$e> f=<$f>" }
emptydef
puts "level outside: [level]"
proc lv {} { return [level] }
proc lv2 {} { lv }
puts "level inside: [lv] [lv2]"
puts [K first second]
# {*} before a quoted word adds nothing: the one word goes to args unchanged.
proc cnt args { llength $args }
puts "expand-quoted: [cnt {*}"x y"] [cnt {*}"x y" z] [cnt {*}{x y}] [cnt {x y}] [cnt {x y} z]"
puts "apply-args: [apply {args {llength $args}} {a b c}] [apply {{f args} {return $args}} 1 {a b}]"
