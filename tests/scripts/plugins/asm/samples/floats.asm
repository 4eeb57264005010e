; Floating point: the F instructions, TRNC, and the flags FCMP sets.
done:
        mov done, edp
        db ? floats done
        mov ax, 1.5
        fadd ax, 1.6
        call 8
        call nl
        mov ax, 1.5
        add ax, 1.6          ; integer arithmetic truncates
        call 8
        call nl
        mov ax, 10
        fdiv ax, 4
        call 8
        call nl
        mov ax, 7.5
        fmod ax, 2
        call 8
        call nl
        mov ax, 3.14159
        mov bx, 2
        trnc ax, bx
        call 8
        call nl
        mov ax, 2
        fmul ax, 0.5
        fsub ax, 0.25
        call 8
        call nl
        mov ax, 0.5
        fcmp ax, 1           ; -0.5 counts as zero
        jz zero
        mov ax, 0
        jmp show
zero:
        mov ax, 1
show:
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
