# Runaway depth of every kind ends in a clean error that catch takes; the interpreter goes on.
proc down {n} { down [+ $n 1] }
puts "proc [catch {down 0} m]"
set again {eval $again}
puts "eval [catch {eval $again} m]"
proc up {} { uplevel 0 up }
puts "uplevel 0 [catch {up} m]"
proc up1 {} { uplevel 1 up1 }
puts "uplevel 1 [catch {up1} m]"
proc through_switch {} { switch a { a { through_switch } } }
puts "through switch [catch {through_switch} m]"
proc through_foreach {} { foreach x {1} { through_foreach } }
puts "through foreach [catch {through_foreach} m]"
proc caught {} { catch caught }
puts "catch in each frame [catch {caught} m]"
# A script that sources itself.
set self $env(MOXEL_TEST_TMP)/self.src
writefile $self "incr ::sourced\nsource [list $self]\n"
set sourced 0
puts "source [catch {source $self} m] [> $sourced 900]"
# Texts nested far deeper than any frame limit: brackets, braces, parentheses.
set b "[string repeat {[} 100000]list[string repeat {]} 100000]"
puts "brackets [catch {eval $b} m] <$m>"
set lb [string index "{}" 0]
set rb [string index "{}" 1]
set br "list [string repeat $lb 100000]x[string repeat $rb 100000]"
puts "braces [catch {eval $br} m] [string length $m]"
set nested "[string repeat $lb 200000]x[string repeat $rb 200000]"
puts "nested list [llength $nested] [string length [lindex $nested 0]] [string length [lsort $nested]]"
set p "[string repeat ( 100000]1[string repeat ) 100000]"
puts "expr [catch {expr $p} m]"
puts "braced expr [catch {eval "expr $lb$p$rb"} m]"
puts "let [catch {let y = $p} m]"
set n 1
for {set i 0} {< $i 3000} {incr i} { set n [format {[expr %s+1]} $n] }
puts "bracketed expr [catch {expr $n} m]"
set sub "[string repeat {[} 5000]list[string repeat {]} 5000]"
puts "subst [catch {subst $sub} m] <$m>"
set ifs ""
for {set i 0} {< $i 3000} {incr i} { append ifs "if 1 $lb" }
append ifs "set deep 1" [string repeat $rb 3000]
puts "nested if [catch {eval $ifs} m]"
# Afterwards everything still works, procedures and the depth limit included.
proc fibo {n} { if {< $n 2} { return $n }; return [+ [fibo [- $n 1]] [fibo [- $n 2]]] }
puts "fibo [fibo 15] [catch {down 0} m]"
