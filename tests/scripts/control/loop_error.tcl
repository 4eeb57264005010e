# A loop stopped by an error leaves its variable as it was at that moment; an uncaught one ends
# the script with code 1.
puts [catch {loop i 1 5 { if {== $i 3} {error stop} }}]
puts "i is $i"
foreach x {a b c} { if {eq $x b} {error again} }
puts "not reached"
