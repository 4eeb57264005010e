; The local date and time through INT 21h functions 2Ah and 2Bh.
date:
        mov date, edp
        db 24 ""
time:
        mov time, edp
        db 24 ""
        mov ax, 0x2a
        mov bx, date
        int 0x21
        mov ax, 0x2b
        mov bx, time
        int 0x21
        mov ax, date
        call 9
        mov ax, 32
        call 2
        mov ax, time
        call 9
        mov ax, date
