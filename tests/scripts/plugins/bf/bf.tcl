# bf: compression, capture and console output, the limits (which end the command, not the
# interpreter), input, and the options.
lib moxel_bf
puts "info: [lrange [lib moxel_bf -info] 0 1]"
puts "commands: [lib moxel_bf -commands]"
proc t {args} {
    set code [catch {uplevel 1 $args} res]
    puts "\n=> '$res' code $code"
}
set hello {++++++++[>++++[>++>+++>+++>+<<<<-]>+>+>->>+[<]<-]>>.>---.+++++++..+++.>>.<-.<.+++.------.--------.>>+.>++.}
t bf $hello -c
t bf $hello
# 65 increments then a print, with and without capture.
set a "[string repeat + 65]."
t bf $a -c
t bf $a
# 256 increments wrap the cell to 0; so do run counts far past any number's width.
t bf "[string repeat + 256]\[>+<-]>+++++++++++++++++++++++++++++++++++++++++++++++++." -c
t bf "p4294967361." -c -nocompress
t bf "r99999999999999999999999999999999999999+++++++++++++++++++++++++++++++++++++++++++++++++." -c -nocompress
# Comments are dropped, but run letters in them count with -nocompress.
t bf "this is p65 a comment"
t bf "this is p65. a comment" -c -nocompress
t bf "just words" -nocompress
# Mismatched brackets warn, and the program still runs.
t bf "\[\[\]" -c
t bf "+\]\]." -c
# The limits: each ends the command with 1 and its message; the interpreter goes on.
t bf "<"
t bf "l5+++++++++++++++++++++++++++++++++++++++++++++++++." -c -nocompress
t bf "+\[>+\]"
set lb [format %c 91]
set deep {}
for {set i 0} {< $i 2002} {incr i} { append deep + $lb > }
t bf $deep
t bf [string range $deep 3 end]
t bf "+\[.\]" -c
puts "still here"
# Options: colour and block output (colours only show on a terminal), blanks and line ends kept.
t bf "[string repeat + 72].+." -colour
t bf "[string repeat + 72].>[string repeat + 10].<+." -blob X
# Kept blanks and line ends show in the position and the text of a report.
t bf "+ <"
t bf "+ <" -ks
t bf "+\n<" -kc
t bf "[string repeat {+ } 65]." -c
t bf
