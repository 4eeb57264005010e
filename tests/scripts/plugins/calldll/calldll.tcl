# calldll and its variants against libc, libm and the tests' callee library; dll_open and
# dll_close; every error code's message.
lib moxel_calldll
puts "info: [lrange [lib moxel_calldll -info] 0 1]"
puts "description: [lib moxel_calldll -description]"
puts "commands: [lib moxel_calldll -commands]"
# Handles differ from run to run: long numbers show as N.
proc scrub {text} {
    set out {}
    foreach word [split $text " "] {
        if {&& [string equal [string trim $word 0123456789] ""] [> [string length $word] 8]} { set word N }
        lappend out $word
    }
    return [join $out " "]
}
proc t {args} {
    set code [catch {uplevel 1 $args} res]
    puts [scrub "[join $args { }] => '$res' code $code"]
}
set c moxel_test_callee
# Numbers, texts and doubles by value, by name of the library.
t calldll libc.so.6 abs -42
t calldll_cdecl libc.so.6 abs -7
t calldll $c callee_zero
t calldll $c callee_sum3 1 2 3
t calldll $c callee_sum7 1 2 3 4 5 6 7
t calldll $c callee_length "eleven long"
t calldllstr $c callee_text
t calldllstr_cdecl $c callee_text
t calldlldbl libm.so.6 cos 0.0
t calldlldbl_cdecl libm.so.6 pow 2.0 0.5
t calldlldbl $c callee_mix2 -3 0.25
t calldlldbl $c callee_mix7 1.5 2 abc 4.0 5 6.0 7
# A 64-bit argument survives whole; the answer of calldll is the 32-bit result.
t calldlldbl $c callee_mix2 4294967296 0.5
t calldll $c callee_one 4294967296
t calldll $c callee_negative
# The size suffix makes a literal a byte, a 16-bit or 32-bit integer or a double.
t calldll $c callee_one 300:1
t calldll $c callee_one 70000:2
t calldll $c callee_one 3:4
t calldlldbl libm.so.6 sqrt 9:8
# Variables by reference, written back; each has its own cell.
set n 7
t calldll $c callee_bump n:4
puts "n = $n"
set x 5
set y 9
t calldll $c callee_swap x y
puts "x = $x, y = $y"
set b 64
t calldll $c callee_bump_byte b:1
puts "b = $b"
set s 1000
t calldll $c callee_bump_short s:2
puts "s = $s"
set d 1.25
t calldll $c callee_scale d
puts "d = $d"
set text "lower case"
t calldll $c callee_upper text
puts "text = $text"
# A variable of another kind passes its value, not an address made of its text.
stack create st 10
t calldll $c callee_length st
puts "st = $st"
# A VARIANT result: the address of a block of the plug-in's own.
t > [calldllvariant $c callee_variant 5] 65535

# Handles: dll_open, calls through it, dll_close, and a closed or foreign handle refused. The
# messages name the handle: they run in a child whose output is read back.
set child $env(MOXEL_TEST_TMP)/handles.tcl
set fh [open $child w]
puts $fh "lib moxel_calldll\nset c $c"
puts $fh {
    set h [dll_open $c]
    puts "[calldll $h callee_sum3 4 5 6] [calldlldbl $h callee_mix2 1 0.5]"
    puts "code [catch {calldll $h no_such_function}]"
    puts "close [dll_close $h]"
    puts "code [catch {dll_close $h} r] $r"
    puts "code [catch {calldll $h callee_zero}]"
}
close $fh
exec "[info nameofexecutable] $child > ${child}.out"
set fh [open ${child}.out r]
foreach line [split [read $fh] "\n"] { puts [scrub $line] }
close $fh
t dll_close 12345
t dll_close 0
t dll_close abc
t dll_open no_such_library_anywhere
t calldll 0 f

# Error codes: no library, no function, the refused names, a bad ordinal.
t calldll no_such_library_anywhere f
t calldll $c no_such_function
t calldll $c CallDLL
t calldllvariant $c calldllVARIANT
t calldll $c @0
t calldll $c @3
# Word counts.
t calldll my.dll
t calldll $c callee_sum7 1 2 3 4 5 6 7 8
t dll_open
t dll_close
