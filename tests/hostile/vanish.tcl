# Files and folders that vanish between calls: each later call fails cleanly or goes on with
# what it holds; nothing is reported as done that was not.
cd $env(MOXEL_TEST_TMP)
writefile gone.txt "line one\nline two\n"
set f [open gone.txt r]
unlink gone.txt
puts "open for reading, removed: [file exists gone.txt] <[gets $f]> <[gets $f]> [close $f]"
set f [open gone-w.txt w]
unlink gone-w.txt
puts "open for writing, removed: [catch {puts $f data}] [flush $f] [close $f] [file exists gone-w.txt]"
puts "readfile [catch {readfile gone.txt} m]"
puts "copyfile [copyfile gone.txt copy.txt] [file exists copy.txt]"
puts "movefile [catch {movefile gone.txt moved.txt} m]"
# A folder removed while a loop walks its names.
md walk
foreach n {a b c} { writefile walk/${n}.txt $n }
set seen {}
cd walk
set names [lsort [glob *.txt]]
cd ..
foreach name $names {
    if {[catch {readfile walk/$name} m]} { lappend seen "$name:lost" } else { lappend seen "$name:$m" }
    if {== [llength $seen] 1} { foreach n {a b c} { unlink walk/${n}.txt }; rmdir walk }
}
puts "walk: $seen [is_dir walk]"
# The current folder removed under the script.
md here
cd here
rmdir ../here
puts "writefile in a removed folder [catch {writefile x.txt data} m]"
puts "open in a removed folder [catch {open y.txt w} m]"
cd $env(MOXEL_TEST_TMP)
puts "back: [lsort [glob *]]"
