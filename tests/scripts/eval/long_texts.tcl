# Texts too long for the parse cache, nested in each other: every command sees its words whole,
# and each text reads the same on every pass.
set pad ""
loop i 1 400 { append pad "# a comment line long enough to make the texts pass the cached size\n" }
# A long body run by if, foreach, while and a procedure, each holding a long braced word of its own.
set body "$pad\nset inner {$pad}\n"
append body {lappend ::seen [string length $inner]} "\n"
set script "if 1 {$body}\nforeach k {1 2 3} {$body}\nset n 0\n"
append script {while {< $n 2}} " {incr n\n$body}\n"
append script "proc p {} {$body}\np\np\n"
set seen {}
eval $script
puts "lengths: [llength $seen] [lindex $seen 0] [lindex $seen end] [string length $pad]"
# A command that may change its words gets a copy of a long braced word; one that does not gets
# the text itself: both see the same.
set t "string length {$pad}\nset kept {$pad}\n"
append t {string length $kept}
puts "copied: [eval "string length {$pad}"] kept: [eval $t]"
# A long script that runs itself again through eval, and one that changes the variable it came
# from while it runs.
set ::d 0
set s "$pad\n"
append s {if {< $::d 5} {incr ::d; eval $::s}}
eval $s
puts "depth: $::d"
set s2 "$pad\n"
append s2 {set ::s2 changed} "\n" {puts "after change: [string length $::s2]"}
eval $s2
# Errors inside long texts: the message and the code come back, and the text still reads whole.
set bad "$pad\n"
append bad {error "fails in the long text"}
puts "caught: [catch {eval $bad} m] <$m>"
puts "again: [catch {eval $bad} m] <$m>"
# subst of a long text keeps it as it is.
set v $pad
puts "subst: [string equal [subst {$v}] $pad]"
