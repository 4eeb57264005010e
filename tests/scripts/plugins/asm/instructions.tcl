# The instruction set: arithmetic and its truncation, logic and shifts, the flags and the jumps
# that read them, MOV's forms, DB, the stack, and the run-time errors.
lib moxel_asm -nocomplain
proc q {args} {
    set r {}
    set code [catch {set r [asm [join $args "\r\n"]]}]
    puts " => '$r' code $code"
}
# Runs the lines and prints ax.
proc ax {args} {
    set r {}
    set code [catch {set r [asm [join [concat $args [list {call 8}]] "\r\n"]]}]
    if {!= $code 0} {puts " (code $code)"} else {newline}
}

puts "-- arithmetic"
ax {mov ax, 7} {mov bx, 2} {div ax, bx}
ax {mov ax, 7} {mov bx, 2} {div ax, bx} {mod ax, bx}
ax {mov ax, 1.5} {add ax, 1.6}
ax {mov ax, 1.5} {fadd ax, 1.6}
ax {mov ax, 10} {sub ax, 2.9}
ax {mov ax, 10.5} {mov bx, 2.9} {sub ax, bx}
ax {mov ax, 6} {mul ax, 2.5}
ax {mov ax, -7} {div ax, 2}
ax {mov ax, 3} {fdiv ax, 0.5}
ax {mov ax, 3} {fmod ax, 2}
ax {mov ax, 3.14159} {mov bx, 2} {trnc ax, bx}
ax {mov ax, 2.5} {trnc ax, 0}
ax {mov ax, -2.5} {trnc ax, -3}
ax {mov ax, 1.5} {inc ax}
ax {mov ax, 1.5} {dec ax}
ax {x:} {mov x, 40} {mov ax, 2} {add ax, x}
q {nop} {mov ax, 1} {div ax, 0}
q {mov ax, 1} {mod ax, 0}
q {mov ax, 1} {fdiv ax, 0}
q {mov ax, 1} {fmod ax, 0}

puts "-- logic and shifts"
ax {mov ax, 12} {and ax, 10}
ax {mov ax, 12} {or ax, 3}
ax {mov ax, 12} {xor ax, 5}
ax {mov ax, 0} {not ax}
ax {mov ax, 1} {shl ax, 62}
ax {mov ax, 1} {shl ax, 64}
ax {mov ax, 1} {shl ax, 300}
ax {mov ax, -8} {shr ax, 1}
ax {mov ax, -8} {shr ax, 64}
ax {mov ax, 8} {shr ax, 64}
ax {x:} {mov x, 5} {not x} {jl yes} {mov ax, 0} {jmp show} {yes:} {mov ax, 1} {show:}
ax {x:} {mov x, 5} {not x} {mov ax, x}
q {mov ax, 1} {xor ax, nothing}
q {mov ax, 1} {and ax, [bx]}
q {mov ax, 1} {trnc ax, [bx]}
q {not [ax]}
q {not 5}
q {shl 5, 1}

puts "-- flags and jumps"
# Each line: the compare, then which of jz jnz jl jle jg jge jump.
foreach {left right} {5 5 4 5 6 5 -3 -2} {
    puts -nonewline "cmp $left, $right: "
    foreach j {jz jnz jl jle jg jge} {
        asm [join [list "mov ax, $left" "cmp ax, $right" "$j yes" "mov ax, 0" "jmp show" "yes:" "mov ax, 1" "show:" "call 8"] "\r\n"]
    }
    newline
}
ax {mov ax, 0.5} {fcmp ax, 1} {jz yes} {mov ax, 0} {jmp show} {yes:} {mov ax, 1} {show:}
ax {mov ax, 1.5} {fcmp ax, 1} {jg yes} {mov ax, 0} {jmp show} {yes:} {mov ax, 1} {show:}
ax {mov ax, -1.5} {fcmp ax, 0} {jl yes} {mov ax, 0} {jmp show} {yes:} {mov ax, 1} {show:}

puts "-- mov"
ax {mov ax, -2} {mov bx, ax} {mov ax, bx}
ax {x:} {mov x, 12345} {mov ax, x}
ax {x:} {y:} {mov x, 77} {mov y, x} {mov ax, y}
ax {mov bx, 100} {mov cx, 200} {mov [bx], cx} {mov ax, [bx]}
ax {mov [10], 65} {mov bx, 10} {mov ax, [bx]}
ax {x:} {mov x, 20} {mov [x], 3.25} {mov ax, [x]}
ax {x:} {mov x, 20} {mov bx, 1.5} {mov [x], bx} {mov ax, [x]}
ax {x:} {mov x, 30} {mov [x], 42} {mov ax, [30]}
q {x:} {y:} {mov x, 0} {mov [x], 99} {mov y, 10} {mov y, [x]} {mov ax, 10}
q {x:} {mov x, 5} {mov bx, 72} {mov x, [bx]} {mov [6], 105} {mov ax, 5}
q {mov ax, 70000} {mov bx, [ax]}
q {mov [70000], 1}
q {x:} {mov x, -1} {mov [x], 5}
q {mov bx, -1} {mov [bx], 5}
q {x:} {mov x, 63999} {mov [63999], 65} {mov ax, [x]}
q {mov ax, nothing}
q {mov 5, ax}
q {mov ax, [nothing]}

puts "-- db"
q {x:} {mov x, edp} {db ax xyz} {mov ax, x}
q {x:} {mov x, edp} {mov bx, 7} {db bx xyz} {mov ax, x}
q {x:} {mov x, edp} {db 3 ""} {mov ax, x}
q {x:} {mov x, edp} {db 0 abc} {mov ax, edp} {call 8}
q {x:} {mov x, edp} {db zz abc}
q {mov edp, 63990} {db ? too long for the tape's end}
q {mov edp, -1} {db ? x}

puts "-- the stack"
ax {push 1} {push 2} {pop ax} {pop bx} {sub ax, bx}
ax {push 5} {fpop ax} {fpush ax} {pop ax}
ax {mov bx, 2.5} {fpush bx} {pop ax} {shr ax, 52}
ax {x:} {mov x, 33} {push [x]} {pop ax}
ax {x:} {mov x, 2.5} {fpush x} {fpop ax}
q {pop ax}
q {push 1} {pop 5}
q {pop ax}
q {push [nothing]}
q {push nothing}
# Values left on the stack by one run are there in the next.
q {push 11} {push 22}
ax {pop ax} {pop bx} {add ax, bx}
# A full stack keeps what it has.
ax {mov cx, 32767} {more:} {push cx} {dec cx} {jnz more} {push 999} {pop ax}
ax {mov cx, 32766} {drain:} {pop bx} {dec cx} {jnz drain} {mov ax, bx}
q {pop ax}

puts "-- call and ret"
q {call sub} {call 8} {end} {sub:} {mov ax, 5} {ret}
# A label's value can be changed: CALL goes where it points now.
q {x:} {mov x, 4} {call x} {end} {nop} {mov ax, 6} {call 8} {ret}
q {ret}
q {call 1000}

puts "-- halt, end, nop"
q {mov ax, 3} {nop} {halt} {call 8} {end} {mov ax, 4} {call 8}
