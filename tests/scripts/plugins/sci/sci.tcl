# sci and dec: scientific and fixed notation.
lib moxel_sci
puts "info: [lrange [lib moxel_sci -info] 0 1] [lib moxel_sci -description] / [lib moxel_sci -commands]"
foreach n {12345 100 0.5 -0.5 1 -250 0.000123 999.5 1e300 0 -0 0.0} {
    puts "sci $n: [sci $n]"
}
foreach n {1.5e3 1.5 -2e-3 2e32 2e-32 abc 7e} {
    puts "dec $n: [dec $n]"
}
puts "dec 1e33: [catch {dec 1e33}]"
puts "dec 1e-33: [catch {dec 1e-33}]"
puts "dec e5: [catch {dec e5}]"
puts "no argument: [catch {sci}] [catch {dec}]"
