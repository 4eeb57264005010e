; Files through INT 21h: a path from the interpreter, then write, read back and delete.
done:
        mov done, edp
        db ? files done
script:
        mov script, edp
        db ? set quarzel_file $env(MOXEL_TEST_TMP)/quarzel.txt
path:
        mov path, edp
        db 200 ""
psize:
        mov psize, edp
        db ? 199
mode_w:
        mov mode_w, edp
        db ? wb
mode_r:
        mov mode_r, edp
        db ? rb
line:
        mov line, edp
        db ? written by Quarzel\r\n
inbuf:
        mov inbuf, edp
        db 64 ""
fh:
        push psize
        push path
        push script
        call eval
        mov ax, 0x0F
        mov bx, path
        mov cx, mode_w
        int 0x21
        mov fh, ax
        mov ax, 0x15
        mov bx, fh
        mov cx, line
        mov dx, 0
        int 0x21
        call 8
        call nl
        mov ax, 0x10
        mov bx, fh
        int 0x21
        call 8
        call nl
        mov ax, 0x0F
        mov bx, path
        mov cx, mode_r
        int 0x21
        mov fh, ax
        mov ax, 0x14
        mov bx, fh
        mov cx, inbuf
        mov dx, 63
        int 0x21
        call 8
        call nl
        mov ax, 0x10
        mov bx, fh
        int 0x21
        mov ax, inbuf
        call 9
        push path
        call unlink
        call 8
        call nl
        push path
        call unlink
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
