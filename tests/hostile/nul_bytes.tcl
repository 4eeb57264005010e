# Binary values (NUL bytes inside) pass through variables, channels and files whole.
cd $env(MOXEL_TEST_TMP)
set d .
binary fromhex 610062 v
set w $v
puts "copy [binary length w] [string length $w] [binary tohex w -var]"
# Channel data: puts writes every byte, gets and read bring them back.
set f [open $d/bin wb]
puts $f $v
puts -nonewline $f $v
puts "close [close $f] size [file size $d/bin]"
set f [open $d/bin rb]
set line [gets $f]
puts "gets [binary length line] [binary tohex line -var]"
set all [read $f]
puts "read [binary length all] [binary tohex all -var]"
close $f
# Files through variables: writefile -var and readfile into a variable.
writefile $d/w v -var
puts "readfile [readfile $d/w r] [binary tohex r -var]"
puts "readfile result [catch {readfile $d/w} m] <$m>"
# The same name with a NUL byte is refused, and the file stays.
binary fromhex 77007a name
puts "nul name [catch {writefile $name x}] [catch {open $name w}] [readfile w r] [lsort [glob *]]"
# md5 of the variable counts every byte, not the text before the NUL.
puts "md5 [md5 v -var]"
# The environment holds no NUL byte: setenv answers 0 and sets nothing rather than a cut value.
puts "setenv [setenv MOXEL_NUL_VALUE $v] <[getenv MOXEL_NUL_VALUE]> [setenv MOXEL_NUL_VALUE plain] <[getenv MOXEL_NUL_VALUE]>"
