# The options: -debug traces a run, -cells sizes the tape (and the result window with it) for
# this run and the later ones; DUMP shows the machine.
lib moxel_asm -nocomplain
proc q {program args} {
    set r {}
    set code [catch {set r [asm $program {*}$args]}]
    puts " => '$r' code $code"
}
set program [join {{t:} {mov t, edp} {db ? hi} {mov ax, 2.5} {push 7} {dump} {pop bx} {mov ax, t}} "\r\n"]
q $program -cells 40
q $program -DEBUG
# The tape keeps its size from run to run; ax past the old 64000 is inside a bigger tape.
q [join {{mov edp, 65000} {db ? far out} {mov ax, 65000}} "\r\n"] -cells 70000
q [join {{mov edp, 65000} {db ? far out} {mov ax, 65000}} "\r\n"]
q {mov ax, 70000}
q {mov ax, -1}
q {mov [5], 65} -cells 6
q {mov [5], 65} -cells 0
q {mov ax, 0} -cells
# -cells takes the next word even when it looks like an option.
q {mov ax, 0} -cells -debug
q [join {{mov [0], 72} {mov [1], 73} {mov ax, 0}} "\r\n"] -cells 2
q {mov ax, 0} -cells 64000
