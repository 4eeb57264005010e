# CALL's built-ins and numeric addresses, INT 21h, and what they refuse.
lib moxel_asm -nocomplain
proc q {args} {
    set r {}
    set code [catch {set r [asm [join $args "\r\n"]]}]
    puts " => '$r' code $code"
}

puts "-- console"
q {mov ax, 65} {call 2} {mov ax, 2.5} {call 8} {mov ax, 3} {call 8} {mov ax, -7} {call 8}
q {t:} {mov t, edp} {db ? tape text} {mov ax, 0} {call 9}
q {mov ax, 20} {call 3} {mov ax, 65} {call 2} {mov ax, 7} {call 3}
q {mov ax, 64000} {call 9}
q {call Printf}
q {printf:} {mov ax, 1} {call 8} {ret} {end}
q {call printf} {end} {printf:} {mov ax, 9} {call 8} {ret}

puts "-- numeric addresses"
q {org 256} {call 258} {mov ax, 1} {mov ax, 2} {call 8}
q {call 1000} {nop} {nop} {nop} {nop} {nop} {nop} {nop} {nop} {nop}
q {org 0} {call 1} {mov ax, 4} {call 8}

puts "-- texts"
q {a:} {mov a, edp} {db ? abc} {b:} {mov b, edp} {db ? ABD} {push b} {push a} {call strcmpi} {fcmp ax, 0} {jl neg} {mov ax, 0} {call 8} {end} {neg:} {mov ax, -1} {call 8}
q {a:} {mov a, edp} {db ? same} {push a} {push a} {call strcmp} {call 8}
q {a:} {mov a, edp} {db ? abc} {push 0} {push a} {call strchr} {call 8}
q {a:} {mov a, edp} {db ? abc} {push 122} {push a} {call strchr} {call 8}
q {a:} {mov a, edp} {db ? abc} {z:} {mov z, edp} {db ? zz} {push z} {push a} {call strstr} {call 8}
q {mov ax, 0} {push 5} {push 0} {push 63998} {call strcpy}
q {s:} {mov s, edp} {db ? 0} {push s} {push 10} {push 1} {call itoa}
q {mov [63999], 65} {push 63999} {call strlen}

puts "-- interpreter"
# Names without "::" are the procedure's own (q runs the programs).
set greeting hello
q {n:} {mov n, edp} {db ? ::greeting} {b:} {mov b, edp} {db 16 ""} {push 15} {push b} {push n} {call getvar} {mov ax, b} {call 9}
q {n:} {mov n, edp} {db ? ::greeting} {b:} {mov b, edp} {db 16 ""} {push 3} {push b} {push n} {call getvar} {mov ax, b}
q {n:} {mov n, edp} {db ? greeting} {push 5} {push 0} {push n} {call getvar}
q {push 1} {push 2} {call getvar}
q {n:} {mov n, edp} {db ? no_such_variable} {push 5} {push 0} {push n} {call getvar}
q {n:} {mov n, edp} {db ? ::greeting} {push 5} {push 63998} {push n} {call getvar}
q {n:} {mov n, edp} {db ? ::from_asm} {v:} {mov v, edp} {db ? set by Quarzel} {push v} {push n} {call setvar}
puts "from_asm: $from_asm"
# An array element is written in its array, not as a scalar of that name.
set from_arr(old) 1
q {n:} {mov n, edp} {db ? ::from_arr(k)} {v:} {mov v, edp} {db ? element} {push v} {push n} {call setvar}
puts "element: [lsort [array names from_arr]] $from_arr(k)"
# getvar reads an array element the same way.
q {n:} {mov n, edp} {db ? ::from_arr(k)} {b:} {mov b, edp} {db 16 ""} {push 15} {push b} {push n} {call getvar} {mov ax, b} {call 9}
q {n:} {mov n, edp} {db ? ::from_arr(none)} {push 5} {push 0} {push n} {call getvar}
q {v:} {mov v, edp} {db ? x} {push v} {push 200} {call setvar}
q {s:} {mov s, edp} {db ? + 40 2} {o:} {mov o, edp} {db 8 ""} {z:} {mov z, edp} {db ? 7} {push z} {push o} {push s} {call eval} {mov ax, o}
q {s:} {mov s, edp} {db ? error boom} {o:} {mov o, edp} {db 8 ""} {z:} {mov z, edp} {db ? 7} {push z} {push o} {push s} {call eval}
# A program cannot start another one on the same machine, nor unload the plug-in under itself.
q {s:} {mov s, edp} {db ? asm {mov ax, 1}} {z:} {mov z, edp} {db ? 0} {push z} {push 0} {push s} {call eval}
q {s:} {mov s, edp} {db ? lib moxel_asm -unload} {z:} {mov z, edp} {db ? 0} {push z} {push 0} {push s} {call eval}
puts "asm still there: [defined asm]"

puts "-- memory"
q {mov ax, 64} {call malloc} {mov bx, ax} {call free} {sub ax, bx} {call 8}
q {mov ax, 12345} {call free}
q {mov ax, 0} {call malloc}
q {t:} {mov t, edp} {db ? abcdef} {mov ax, 2} {mov bx, 42} {mov cx, 3} {call memset} {mov ax, t}
q {mov ax, 63998} {mov bx, 65} {mov cx, 100} {call memset} {mov ax, 63998}
q {mov ax, 1} {mov bx, 0} {mov cx, 3} {call memset}
q {mov ax, -1} {mov bx, 1} {mov cx, 3} {call memset}

puts "-- interrupts"
q {int 20}
q {mov ax, 0} {int 0x21} {mov ax, 1} {call 8}
q {mov ax, 2} {mov bx, 66} {int 0x21} {mov ax, 9} {t:} {mov t, edp} {db ? int text} {mov bx, t} {int 0x21}
q {mov ax, 0x2a} {mov bx, 63990} {int 0x21}
q {mov ax, 0x2b} {mov bx, -1} {int 0x21}
q {mov ax, 99} {int 0x21}
q {mov ax, 0x31} {int 0x21} {fmul ax, 1000} {cmp ax, 0} {jl bad} {cmp ax, 1000} {jge bad} {mov ax, 1} {call 8} {end} {bad:} {mov ax, 0} {call 8}
q {mov ax, 0x2c} {int 0x21} {mov bx, 1600000000} {cmp ax, bx} {jg yes} {mov ax, 0} {call 8} {end} {yes:} {mov ax, 1} {call 8}
q {mov ax, 0x10} {mov bx, 0} {int 0x21}
q {mov ax, 0x15} {mov bx, 1} {int 0x21}
q {mov ax, 0x14} {mov bx, 1} {mov cx, 0} {mov dx, 5} {int 0x21}
q {p:} {mov p, edp} {db ? /no/such/folder/file.txt} {m:} {mov m, edp} {db ? rb} {mov ax, 15} {mov bx, p} {mov cx, m} {int 0x21}
q {p:} {mov p, edp} {db 1 ""} {m:} {mov m, edp} {db ? rb} {mov ax, 15} {mov bx, p} {mov cx, m} {int 0x21} {mov ax, 5} {call 8}
q {push 0} {call unlink} {mov ax, 5} {call 8}
puts "still running"
