; Texts on the tape: DB, copies with MOV, and the text built-ins.
greeting:
        mov greeting, edp
        db ? Hello
world:
        mov world, edp
        db ? world
lo:
        mov lo, edp
        db ? lo
quoted:
        mov quoted, edp
        db ? "a, b; c"
buffer:
        mov buffer, edp
        db 32 ""
size:
        mov size, edp
        db ? 32
stars:
        mov stars, edp
        db 7 *-
copy:
        mov copy, edp
        db 16 ""
        push 31
        push greeting
        push buffer
        call strcpy
        call 8
        call nl
        mov ax, buffer
        call 9
        call nl
        push greeting
        call strlen
        call 8
        call nl
        push world
        push greeting
        call strcmp
        call 8
        call nl
        push 108
        push greeting
        call strchr
        call 8
        call nl
        push lo
        push greeting
        call strstr
        call 8
        call nl
        push size
        push buffer
        push -12345
        call itoa
        mov ax, buffer
        call 9
        call nl
        mov bx, 2.5
        push size
        push buffer
        fpush bx
        call dtoa
        mov ax, buffer
        call 9
        call nl
        mov copy, [greeting]
        mov ax, copy
        call 9
        call nl
        mov ax, [size]
        call 8
        call nl
        mov ax, stars
        call 9
        call nl
        push quoted
        call printf
        call nl
        call 8
        call nl
        mov ax, greeting
        end
nl:
        push ax
        mov ax, 10
        call 2
        pop ax
        ret
