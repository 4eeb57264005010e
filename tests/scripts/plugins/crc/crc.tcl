# crc and file_crc; the core's file crc runs file_crc once the plug-in is loaded.
option escape off
cd $env(MOXEL_TEST_TMP)
proc put_file {path data} { set h [open $path wb]; puts -nonewline $h $data; close $h }
put_file abc.txt abc
put_file empty.txt ""
puts "before the plug-in: [catch {file crc abc.txt}] [defined file_crc]"

lib moxel_crc
puts "info: [lrange [lib moxel_crc -info] 0 1]"
puts "description: [lib moxel_crc -description]"
puts "commands: [lib moxel_crc -commands]"

puts "abc: [crc abc] [crc abc -hex] [crc abc -hex -noprefix] [crc abc -noprefix]"
puts "empty text: [crc {}]"
# A value with a NUL byte: -var sums every byte of the variable, the word stops at the NUL.
binary fromhex 610062 v
puts "with a NUL byte: [crc v -var] [crc v -var -hex]; the word: [crc $v]"
puts "no such variable: [catch {crc nosuch -var} m] <$m>"

puts "file: [file_crc abc.txt] [file_crc abc.txt -hex] [file_crc abc.txt -hex -noprefix]"
puts "empty file: [file_crc empty.txt]"
puts "file crc: [file crc abc.txt]"
# The register starts at the seed; 0 keeps the standard start, a negative seed is its 32-bit pattern.
puts "seeds: [file_crc abc.txt -seed 0] [file_crc abc.txt -seed 1] [file_crc abc.txt -seed -1]"
puts "seeds: [file_crc empty.txt -seed 305419896] [file_crc abc.txt -seed 4294967295 -hex]"

puts "missing: [catch {file_crc no_such.txt} m] <$m>"
puts "missing through file crc: [catch {file crc no_such.txt} m] <$m>"
file mkdir folder
puts "a folder: [catch {file_crc folder} m] <$m>"
puts "no argument: [catch {crc}] [catch {file_crc}]"
