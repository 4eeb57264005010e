; Calls into shared libraries: libc, libm and the tests' callee library.
done:
        mov done, edp
        db ? dll done
libc:
        mov libc, edp
        db ? libc.so.6
libm:
        mov libm, edp
        db ? libm.so.6
callee:
        mov callee, edp
        db ? moxel_test_callee
f_strlen:
        mov f_strlen, edp
        db ? strlen
f_abs:
        mov f_abs, edp
        db ? abs
f_pow:
        mov f_pow, edp
        db ? pow
f_mix7:
        mov f_mix7, edp
        db ? callee_mix7
f_zero:
        mov f_zero, edp
        db ? callee_zero
text:
        mov text, edp
        db ? hello, world
minus5:
        mov minus5, edp
        db ? -5
two:
        mov two, edp
        db ? 2.0
ten:
        mov ten, edp
        db ? 10.0
a1:
        mov a1, edp
        db ? 1.5
a2:
        mov a2, edp
        db ? 2
a3:
        mov a3, edp
        db ? abc
a4:
        mov a4, edp
        db ? 4.0
a5:
        mov a5, edp
        db ? 5
a6:
        mov a6, edp
        db ? 6.0
a7:
        mov a7, edp
        db ? 7
h_libc:
h_libm:
h_callee:
        mov ax, libc
        call dll_open
        mov h_libc, ax
        push text
        mov ax, h_libc
        mov bx, f_strlen
        mov cx, 1
        call dll_run
        call 8
        call nl
        push minus5
        mov ax, h_libc
        mov bx, f_abs
        mov cx, 1
        call dll_run
        call 8
        call nl
        mov ax, libm
        call dll_open
        mov h_libm, ax
        push ten
        push two
        mov ax, h_libm
        mov bx, f_pow
        mov cx, 2
        call dll_run_double
        call 8
        call nl
        mov ax, callee
        call dll_open
        mov h_callee, ax
        push a7
        push a6
        push a5
        push a4
        push a3
        push a2
        push a1
        mov ax, h_callee
        mov bx, f_mix7
        mov cx, 7
        call dll_run_double
        call 8
        call nl
        mov ax, h_callee
        mov bx, f_zero
        mov cx, 0
        call dll_run
        call 8
        call nl
        mov ax, h_libc
        call dll_close
        mov ax, h_libm
        call dll_close
        mov ax, h_callee
        call dll_close
        mov ax, done
        end
nl:
        push ax
        mov ax, 10
        call 2
        pop ax
        ret
