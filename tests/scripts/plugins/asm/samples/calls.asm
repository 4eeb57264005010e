; Subroutines: CALL and RET through the value stack, and a recursive Fibonacci.
done:
        mov done, edp
        db ? calls done
        mov ax, 7
        call square
        call 8
        call nl
        mov cx, 0
next:
        mov ax, cx
        call fib
        call 8
        mov ax, 32
        call 2
        inc cx
        cmp cx, 12
        jl next
        call nl
        mov ax, done
        end
square:
        mul ax, ax
        ret
nl:
        push ax
        mov ax, 10
        call 2
        pop ax
        ret
/* fib: ax = fib(ax), by recursion;
   bx and dx are kept on the stack around the two calls */
fib:
        cmp ax, 2
        jl fib_done
        push bx
        push dx
        mov bx, ax
        sub ax, 1
        call fib
        mov dx, ax
        mov ax, bx
        sub ax, 2
        call fib
        add ax, dx
        pop dx
        pop bx
fib_done:
        ret
