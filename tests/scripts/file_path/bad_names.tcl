# Names that cannot be used as written are refused, never cut to another file's name.
cd $env(MOXEL_TEST_TMP)
md bad
cd bad
writefile a.txt keep
writefile b.txt keep
# A name holding a NUL byte (a binary value): every file command refuses it and touches nothing.
binary fromhex 612e74787400782e747874 name
foreach cmd {
    {open $name w} {writefile $name data} {readfile $name} {file delete $name} {file exists $name}
    {unlink $name} {copyfile $name c.txt} {copyfile b.txt $name} {movefile $name c.txt}
    {ren b.txt $name} {filesize $name} {is_file $name} {md $name} {rmdir $name} {cd $name}
    {glob $name} {ls $name} {input_csv $name}
} {
    puts [catch $cmd]
}
puts "[lsort [glob *]] [readfile a.txt]"
# A pattern past the path limit finds nothing, not the current folder.
foreach n [list 259 260 300] {
    set p "[string repeat x [- $n 1]]*"
    set d "[string repeat y [- $n 2]]/*"
    puts "$n <[glob $p]> <[glob -type f $p]> <[glob $d]> <[ls $p]> [unlink $p]"
}
puts [lsort [glob *]]
