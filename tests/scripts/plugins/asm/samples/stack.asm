; The value stack: last in, first out, for integers and for the bits of doubles.
done:
        mov done, edp
        db ? stack done
        push 1
        push 2
        push 3
        pop ax
        call 8
        pop ax
        call 8
        pop ax
        call 8
        call nl
        mov bx, 2.75
        fpush bx
        fpop cx
        mov ax, cx
        call 8
        call nl
; the integer 5 taken back as a double is a tiny denormal
        push 5
        fpop ax
        call 8
        call nl
        push done
        push [done]
        pop ax
        pop bx
        sub ax, bx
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
