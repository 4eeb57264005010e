# dict for, map and with: loop codes, the variables they leave, the body's own results.
dict for {k v} {a 1 b 2} { puts "first $k=$v"; break }
dict for {k v} {a 1 b 2 c 3} { if {eq $k b} continue; puts "visit $k=$v" }
puts "left behind: $k $v"
proc firstvalue {d} { dict for {k v} $d { return "got $v" }; return none }
puts [firstvalue {x 10 y 20}]
puts [firstvalue {}]
puts "error code [catch {dict for {k v} {a 1} {error inner}} msg] $msg"

set m [dict map {k v} {a 1 b 2 c 3} { set v [* $v 10] }]
puts "map a=[dict get $m a] b=[dict get $m b] c=[dict get $m c]"
set m [dict map {k v} {a 1 b 2} { if {eq $k a} continue; set v changed }]
puts "map continue a=[dict get $m a] b=[dict get $m b]"
set m [dict map {k v} {old 1 keep 2} { if {eq $k old} { set k new } }]
puts "map renamed: [lsort [dict keys $m]] new=[dict get $m new]"

set plain {name Ann age 7}
dict with plain { puts "with: $name is $age" }
set d [dict create colour red size L]
dict with d -unset { puts "with dict: $colour $size" }
puts "unset after with: [is_set colour] [is_set size]"
