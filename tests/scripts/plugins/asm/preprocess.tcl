# From program text to instructions: comments, line numbers, the origin, number prefixes, case,
# DB lines, separators, and the preprocessor's errors (each a failing code; the host goes on).
lib moxel_asm -nocomplain
# The program's lines joined with CR LF. The script's own preprocessor and radix pass would take
# comment marks and number prefixes first: <* and *> stand for the marks, and 0_ for the 0 of a
# prefix (0_x1F is 0x1F).
# One word left for args is taken as it stands: a lone line goes in braces of its own.
proc q {args} {
    set r {}
    set marks [list <* "[chr 47][chr 42]" *> "[chr 42][chr 47]" 0_ 0]
    set text [string map $marks [join $args "\r\n"]]
    set code [catch {set r [asm $text]}]
    puts "=> '$r' code $code"
}

puts "-- comments"
# ";" inside double quotes is kept, and an escaped quote does not end them.
q {t:} {mov t, edp} {db ? "a;b \" c;d" ; this goes} {mov ax, t}
# A comment over three lines keeps the later lines numbered as in the text.
q {<* one} {two} {three *> mov ax, 1} {div ax, 0}
q {mov ax, 1 <* never closed} {div ax, 0}
# Only comments: nothing runs.
q {; nothing} {<* here *>}

puts "-- __LINE__"
q {nop} {nop} {nop} {nop} {nop} {nop} {mov ax, __LINE__} {call 8} {mov ax, 10} {call 2}
q {mov ax, __LINE__ __LINE__} {call 8}

puts "-- origin"
foreach org {{org 100h} {org 0_x100} {org 256} {ORG  100H} {org 0_x100h}} {
    q $org {call 258} {nop} {mov ax, 7} {call 8}
}
q {org -5} {call 1} {mov ax, 8} {call 8}
q {org 10} {org 20} {call 12} {mov ax, 9} {call 8}

puts "-- numbers and case"
q {MOV AX, 0_x1F} {CALL 8}
q {mov bx, 0_b101} {mov ax, bx} {call 8}
q {Mov Ax, 0_o17} {call 8}
q {mov ax, 0_XfF} {call 8}
q {mov ax, 0_xFFFFFFFFFFFFFFFF} {call 8}
q {mov ax, 0_B11} {push ax} {pop ax} {call 8}
q {mov ax,5} {call 8} {mov ax , 6} {call 8} {mov ax,,7,} {call 8}
q {Start:} {start:} {mov ax, 1} {call 8}
q {jmp START} {Start:}

puts "-- db lines"
q {t:} {mov t, edp} {db ? Hello world} {mov ax, t}
q {t:} {mov t, edp} {db	? tab separated} {mov ax, t}
q {t:} {mov t, edp} {db 4 ab} {mov ax, t} {call 9} {mov ax, edp} {call 8}
q {{t: db ? Hello world}}

puts "-- errors"
q {{mov	ax, 5}}
q {{mov ax}}
q {{stor x, 5}}
q {a:} {a:}
q {{jz nowhere}}
q {{db ?}}
q {{ret}}
puts "still running"
puts [catch {asm {}}]
puts [catch {asm}]
# Lines may end with a bare LF as well, mixed with CR LF.
set lf [chr 10]
puts "LF: [asm "mov ax, 5${lf}call 8${lf}add ax, 2${lf}call 8${lf}"]"
puts "mixed: [asm "mov ax, 1\r\nmov bx, 2${lf}add ax, bx\r\ncall 8"]"
puts [catch {asm "nop${lf}nop${lf}frob ax${lf}"}]
