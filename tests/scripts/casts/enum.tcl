# enum defines constants from a counter; a value after "=" is a script whose result sets it.
puts "[enum RED GREEN BLUE] $RED $GREEN $BLUE"
puts "[enum A = 5 B] $A $B"
puts "[enum {C D} E] $C $D $E"
puts "[enum {X = {[+ 40 2]} Y}] $X $Y"
puts "constant: [catch {set RED 9}] $RED"
proc p {} {
    puts "in proc: [enum A = -2 B] $A $B"
}
p
puts "global A still $A"
puts "syntax: [catch {enum F = 1.5} m] $m"
puts "F not defined: [catch {set F}]"
puts "defined: [catch {enum G A H} m] $m [set G] [catch {set H}]"
puts "nocomplain: [enum A B2 -nocomplain] $B2"
puts "nocomplain skips the value too: [enum A = 7 Z -nocomplain] $Z"
puts "empty: [enum -nocomplain]"
# The counter is a 32-bit number and wraps at its top.
puts "wrap: [enum M = 2147483647 N] $M $N"
puts "count: [catch {enum}]"
