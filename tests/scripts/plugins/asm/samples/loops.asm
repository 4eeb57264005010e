; Loops: a count down, a table of products and a factorial.
org 100h
done:
        mov done, edp
        db ? loops done
        mov cx, 5
down:
        mov ax, cx
        call 8
        mov ax, 32
        call 2
        dec cx
        jnz down
        call nl
; a 3 x 3 table of products
        mov bx, 1
rows:
        mov cx, 1
cols:
        mov ax, bx
        mul ax, cx
        call 8
        mov ax, 9         ; a tab
        call 2
        inc cx
        cmp cx, 4
        jl cols
        call nl
        inc bx
        cmp bx, 3
        jle rows
; 10! by repeated multiplication: jg goes round while cx is above 0
        mov ax, 1
        mov cx, 10
fact:
        mul ax, cx
        dec cx
        jg fact
        call 8
        call nl
        mov ax, done
        end
nl:
        push ax
        mov ax, 10
        call 2
        pop ax
        ret
