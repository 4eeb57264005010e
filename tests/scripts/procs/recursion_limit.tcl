# Endless recursion stops with a report when a call is made from level 1000; the code travels
# back through every frame and the script carries on at level 0.
proc down {n} { set ::deepest [level]; down [+ $n 1] }
puts "caught: [catch {down 1}]"
puts "deepest: $::deepest"
puts "now at level [level]"
proc count {n} { set ::deepest [level]; count [+ $n 1] }
count 1
puts "not reached"
