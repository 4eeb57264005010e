# Path texts: file's path arithmetic, addslash, normal_path, and the kinds of paths.
cd $env(MOXEL_TEST_TMP)
foreach p {archive.tar.gz README dir.d/run /tmp/notes.txt . C:/dir/file.txt} {
    puts "$p: ext <[file extension $p]> name <[file name $p]> dirname <[file dirname $p]>"
}
puts "<[file split C:/dir/file.txt]>"
puts "<[file split notes.txt]>"
puts "<[file split {/my dir/a b.txt}]>"
puts [llength [file split {/my dir/a b.txt}]]
foreach p {/ C:/ C: C:/dir} { puts -nonewline "[file isroot $p] " }
puts ""
puts [file pathcount /a/b/c/]
puts [file pathcount a]
puts [file pathstrip /a/b/c 1]
puts [file pathstrip /a/b/c/ 2]
puts "<[file pathstrip /a/b/c 5]>"

# Full paths relative to the current folder.
set here [pwd]
md sub
puts [string equal [normal_path sub/../sub/./x.txt] $here/sub/x.txt]
puts [string equal [file normalize sub] $here/sub]
puts [string equal [file resolve sub] $here/sub]
puts [string equal [file resolve sub/] $here/sub]
puts [string equal [file resolve sub -addslash] $here/sub/]
puts [string equal [file resolve sub x.txt] $here/sub/x.txt]
puts [string equal [file resolve "" x.txt] $here/x.txt]
puts [string equal [file resolve . -addslash -unix] $here/]
puts [file resolve / -]
puts [normal_path /x/../y/]

# addslash.
puts [addslash /tmp/dir]
puts [addslash /tmp/dir/]
puts "<[addslash {}]>"
puts [addslash /tmp -separator :]
set folder /var
puts [addslash folder -var]
puts $folder
puts "<[addslash nosuch -var]> <$nosuch>"

# Kinds.
writefile f.txt data
puts "[is_file f.txt] [is_file sub] [is_file {*.txt}] [is_file none.txt]"
puts "[is_dir sub] [is_dir {{sub}}] [is_dir sub/] [is_dir f.txt] [is_dir nul] [is_dir /]"
puts "[file exists f.txt] [file exists sub/] [file exists /] [file exists none]"
puts "[file isfile f.txt] [file isdirectory sub]"
puts "[file type f.txt] [file type sub] <[file type none]>"
puts "[file executable f.txt] <[file executable none.exe]>"
writefile run.BAT "@echo off"
puts [file executable run.BAT]
puts [file attributes f.txt]
writefile {.hidden file} x
puts [file attributes {.hidden file}]
puts "<[file attributes {*.txt}]> <[file attributes none]>"
puts "[file readable f.txt] [file writeable f.txt] [file readable none]"
exec chmod 444 f.txt
puts "[file readable f.txt] [file writeable f.txt]"
puts "[filesize f.txt] [file size f.txt]"
puts [catch {filesize none.txt} m]
puts $m
puts [catch {file} m]
puts [catch {file name} m]
puts [catch {file nosuch x} m]
# C: is the root; further drives depend on the machine.
puts [string range [file volumes] 0 2]
