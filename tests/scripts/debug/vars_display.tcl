# The vars display on a redirected stream: plain text, no escape sequences.
proc f {} {
    const A 1
    const B 2
    const C 3
    set i 5
    set w 12345678901
    set fl 1.5
    set l {{a b} c}
    set s {two words}
    set long_name_of_twenty_two x
    set exactly_twenty_chars y
    set long abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij
    set ctl "a\tb"
    array set arr {k v}
    puts "constants: [vars -const]"
    puts "all: [vars -all -q]"
    puts "default: [vars]"
    puts [vars -list]
    puts [vars -list -const]
    puts [vars L* -list]
    puts [vars l* -wide]
    puts [vars nothing*]
    puts "quiet: [vars nothing* -q]"
}
f
set {with blank} 1
puts [vars with* -list]
proc g {} { puts "level 0 from a procedure: [vars with* -level 0 -list]" }
g
