cd $env(MOXEL_TEST_TMP)
writefile keep.txt precious
md sub
set f [open open-before.txt w]
puts $f "before"
close $f
set f [open open-before.txt r]
exec mount -o remount,ro tmpfs $env(MOXEL_TEST_TMP)
puts "writefile [catch {writefile keep.txt new} m] [readfile keep.txt]"
puts "append [catch {writefile keep.txt new -append} m] [readfile keep.txt]"
puts "open w [catch {open new.txt w} m]"
puts "open a [catch {open keep.txt a} m]"
puts "reading a file opened before <[gets $f]> [close $f]"
puts "copyfile [copyfile keep.txt copy.txt] [file exists copy.txt]"
puts "movefile [catch {movefile keep.txt moved.txt} m] <$m> [file exists keep.txt]"
puts "ren [catch {ren keep.txt renamed.txt} m] <$m> [file exists keep.txt]"
puts "delete [catch {file delete keep.txt} m] [file exists keep.txt]"
puts "md [catch {md newdir} m] <$m> [is_dir newdir]"
puts "rmdir [catch {rmdir sub} m] <$m> [is_dir sub]"
puts "after: [lsort [glob *]] [readfile keep.txt] [readfile open-before.txt]"
