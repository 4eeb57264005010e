# dll_open, dll_run, dll_run_double and dll_close: their refusals, and dll_run's argument limit.
lib moxel_asm -nocomplain
proc q {args} {
    set r {}
    set code [catch {set r [asm [join $args "\r\n"]]}]
    puts " => '$r' code $code"
}
# Loads the callee library into h and names the function in f.
proc callee {function args} {
    q {l:} {mov l, edp} {db ? moxel_test_callee} {f:} {mov f, edp} "db ? $function" {h:} \
        {mov ax, l} {call dll_open} {mov h, ax} {*}$args
}

q {l:} {mov l, edp} {db ? no_such_library_anywhere} {mov ax, l} {call dll_open}
q {l:} {mov l, edp} {db ? no_such_library_anywhere.dll} {mov ax, l} {call dll_open}
q {mov ax, -1} {call dll_open}
q {mov ax, 0} {call dll_close}
q {mov ax, 12345} {call dll_close}
q {mov ax, 0} {call dll_run}
q {f:} {mov f, edp} {db ? strlen} {mov ax, 12345} {mov bx, f} {mov cx, 0} {call dll_run}
callee no_such_function {mov ax, h} {mov bx, f} {mov cx, 0} {call dll_run}
callee @0 {mov ax, h} {mov bx, f} {mov cx, 0} {call dll_run}
callee @2 {mov ax, h} {mov bx, f} {mov cx, 0} {call dll_run}
callee callee_zero {mov ax, h} {mov bx, 1000} {mov cx, 0} {call dll_run}
callee callee_one {mov ax, h} {mov bx, f} {mov cx, 1} {call dll_run}
# A handle is live until as many dll_close calls as dll_open calls: then it is refused.
q {l:} {mov l, edp} {db ? libm.so.6} {f:} {mov f, edp} {db ? cos} {z:} {mov z, edp} {db ? 0.0} {h:} \
    {mov ax, l} {call dll_open} {mov h, ax} {push z} {mov bx, f} {mov cx, 1} {call dll_run_double} {call 8} \
    {mov ax, h} {call dll_close} {push z} {mov ax, h} {mov bx, f} {mov cx, 1} {call dll_run_double}
# cx = 25 takes only 20 arguments: 1 to 20 weighed by position, and five stay on the stack.
set program {}
for {set i 25} {> $i 0} {incr i -1} {lappend program "a$i:" "mov a$i, edp" "db ? $i" "push a$i"}
callee callee_sum20 {*}$program {mov ax, h} {mov bx, f} {mov cx, 25} {call dll_run} {call 8} \
    {mov ax, 32} {call 2} {pop ax} {call 9}
q {pop ax} {pop ax} {pop ax} {pop ax} {mov ax, 1} {call 8}
q {pop ax}
# Texts pass as the address of the tape's own text; the callee's answer is the full 64 bits.
callee callee_length {t:} {mov t, edp} {db ? eleven long} {push t} {mov ax, h} {mov bx, f} {mov cx, 1} {call dll_run} {call 8}
callee callee_negative {mov ax, h} {mov bx, f} {mov cx, 0} {call dll_run} {call 8}
callee callee_mix2 {a:} {mov a, edp} {db ? -3} {b:} {mov b, edp} {db ? 0.25} {push b} {push a} \
    {mov ax, h} {mov bx, f} {mov cx, 2} {call dll_run_double} {call 8}
