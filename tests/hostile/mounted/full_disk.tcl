# A file system with 64 KiB of room: every writer that runs out fails with an error or a 0, and
# what was there before stays whole.
cd $env(MOXEL_TEST_TMP)
set other $env(MOXEL_TEST_OTHER)
writefile keep.txt precious
set big [string repeat y 100000]
puts "writefile [catch {writefile keep.txt $big} m] [readfile keep.txt]"
puts "append [catch {writefile keep.txt $big -append} m] [readfile keep.txt]"
puts "new [catch {writefile new.txt $big} m] [file exists new.txt]"
# A channel: the write that finds no room is an error, and close answers 0.
set f [open log.txt w]
puts $f "first line"
puts "flush [flush $f]"
set chunk [string repeat x 4096]
set n 0
set code [catch {while {< $n 100} { puts $f $chunk; incr n }} m]
puts "puts $code [> $n 5] [< $n 20] close [close $f]"
set f [open log.txt r]
puts "flushed before: <[gets $f]>"
close $f
unlink log.txt
# Copies and moves from another file system: no partial target, the source stays.
writefile $other/big.txt $big
puts "copyfile [copyfile $other/big.txt copy.txt] [file exists copy.txt]"
puts "movefile [catch {movefile $other/big.txt moved.txt} m] <$m> [file exists moved.txt] [file size $other/big.txt]"
puts "copyfile onto keep [copyfile $other/big.txt keep.txt -y] [readfile keep.txt]"
puts "left: [lsort [glob *]]"
