# Reads past the value limit (a sparse file of 2.2 GB) are refused before anything is read, and
# the variables keep what they held.
cd $env(MOXEL_TEST_TMP)
exec truncate -s 2200000000 sparse.bin
puts "size [file size sparse.bin]"
set r keep
puts "readfile into a variable [catch {readfile sparse.bin r} m] $r"
puts "readfile as the result [catch {readfile sparse.bin} m]"
puts "readfile -max [readfile sparse.bin part -max 10] [binary length part]"
set f [open sparse.bin rb]
puts "read [catch {set r [read $f]} m] $r"
puts "read -bytes [catch {set r [read $f -bytes 2147483647]} m] $r"
close $f
puts "input_csv [catch {input_csv sparse.bin r} m] $r"
puts "source [catch {source sparse.bin} m]"
# Writers that would make a value one byte past the limit.
puts "string repeat [catch {set r [string repeat x 2147483647]} m] $r"
puts "format [catch {set r [format %2147483647s x]} m] $r"
