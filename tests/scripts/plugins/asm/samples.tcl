# The sample programs (also run through plonix by tests/plonix): each one's own output, then the
# text that ax points to at its end.
lib moxel_asm -nocomplain
foreach name {loops calls stack floats strings dll files} {
    puts "== $name"
    set r {}
    set code [catch {set r [asm [readfile samples/${name}.asm]]}]
    puts "result: '$r' code $code"
}
