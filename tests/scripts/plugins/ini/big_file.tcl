# Writing into a big INI file takes one pass over its text, not one per line: a key into a file of
# 262144 lines, and an array of 20000 keys, each well within the bound (far longer when quadratic).
cd $env(MOXEL_TEST_TMP)
lib moxel_ini
set lines "key=some value\r\n"
for {set i 0} {< $i 18} {incr i} { append lines $lines }
set h [open big.ini wb]
puts -nonewline $h "\[Main\]\r\n$lines\[Last\]\r\nz=1\r\n"
close $h
set t [clock milliseconds]
puts "key: [ini write big.ini Main newkey 1] [ini write big.ini Last y 2] [ini read big.ini Main newkey]"
for {set i 0} {< $i 20000} {incr i} { set a($i) v$i }
puts "array: [ini array write big.ini Many k a] [ini read big.ini Many k20000] [ini read big.ini Many k1]"
puts "fast: [< [- [clock milliseconds] $t] 20000]"
puts "size: [file size big.ini]"
file delete big.ini
