# file stat: the status record with 64-bit sizes and times; refusals.
cd $env(MOXEL_TEST_TMP)
writefile s.txt "twelve bytes"
exec touch -d @1577934245 s.txt
puts [file stat s.txt st]
puts [lsort [array names st]]
puts "$st(size) $st(mtime) $st(atime) $st(nlink)"
puts [expr {$st(mode) & 0xF000}]
puts [catch {file stat s.txt st} m]
puts [file stat none.txt other]
puts [array size other]
puts [catch {file stat s.txt} m]
# A wildcard search reports the same creation time as the single lookup: the birth time, the
# modification time only where the file system keeps none.
set one [lindex [ls s.txt -r -la -list] 0]
set found [lindex [ls s.* -r -la -list] 0]
puts "[eq $one $found] [eq [string match "2020/01/02 03:04 *" $found] [== $st(ctime) $st(mtime)]]"
# Past 4 GB nothing is cut (a sparse file takes no room).
exec truncate -s 5000000000 big.dat
exec touch -d @4102444800 big.dat
puts [filesize big.dat]
puts [file size big.dat]
puts [file stat big.dat big]
puts $big(size)
puts [ls big.dat -la -list]
