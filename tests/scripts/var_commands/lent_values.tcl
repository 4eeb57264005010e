# A long variable value reaches set and append as the variable's own text: writes that replace
# that variable, or a link to it, still store and answer the whole value.
set big "<[string repeat a 80000]>"
set mid "<[string repeat c 200]>"
proc show {label args} {
    set out "$label:"
    foreach v $args { append out " [string length $v] [string index $v 0][string index $v 1][string index $v [- [string length $v] 1]]" }
    puts $out
}
set v $big; set v $v
show "set v \$v" $v
set v $mid; set v $v
show "short set v \$v" $v
set v $big; append v $v
show "append v \$v" $v
set v $mid; append v $v $v
show "short append v \$v \$v" $v

# The variable changes while the command's later words are made.
set v $big; set w $v[set v ee]
show "then changed in a piece" $w $v
set v $big; set w {}; append w $v [set v ee] $v
show "then changed in a word" $w $v
set v $big; set w $v$v
show "joined" $w
set v $big; set w "<$v>"
show "quoted" $w

# Through links: the name and the record written differ.
set g $big
proc through {} { upvar 1 g x; set x $x; append x $x; return [string length $x] }
puts "upvar: [through] [string length $g]"
set arr(k) $big
upvar 0 arr(k) y
upvar 0 y x
set x $x
show "element link chain" $x $y $arr(k)
set x $mid
set x $y
show "element link short" $x $arr(k)
append x $x
show "element link append" $x $arr(k)

# Into an element, and into the variable the value came from.
set v $big; set a(k) $v
show "element" $a(k) [set a(j) $v]
set s1 $big
puts "into itself: [catch {set s1(k) $s1} msg] [string length $s1] [string length $msg]"
set s2 $big
upvar 0 s2 alias
puts "through an alias: [catch {set alias(k) $s2} msg] [string length $s2] [string length $msg]"
set s3 $big
puts "appended into itself: [catch {append s3(k) $s3} msg] [string length $s3] [string length $msg]"
proc local {} { set v [string repeat z 70000]; set a(k) $v }
show "a frame's element" [local]
proc local2 {} { set v [string repeat z 70000]; set w $v }
show "a frame's variable" [local2]
set v $big
show "results" [set w $v] [= u $v] [append t $v -return]
