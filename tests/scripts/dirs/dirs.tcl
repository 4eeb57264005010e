# Directory commands: glob, ls, unlink, folders, mktemp and the current folder.
cd $env(MOXEL_TEST_TMP)
set base [pwd]
puts [md top]
puts [mkdir top]
puts [mkdir top/sub]
puts [file mkdir top/other]
puts [mkdirs deep/er/est]
puts [mkdirs deep/er/est]
puts [is_dir deep/er/est]
writefile top/a.txt 1
writefile top/B.TXT 22
writefile top/c.log 333
writefile {top/with blank.txt} 4444
writefile top/sub/d.txt 55555

# glob: the pattern's folder comes with every name; case counts unless -nocase.
puts [glob "top/*.txt"]
puts [glob -nocase "top/*.txt"]
puts [glob -type d "top/*"]
puts [glob -type f "top/*.log"]
set none "top/*.none"
puts "<[glob $none]>"
cd top
puts [glob *.log]
puts [glob -directory sub *]
cd $base

# ls: plain lines, the list form, long form, arrays and recursion.
puts -nonewline [ls top]
puts [ls "top/*.txt" -list]
puts [ls "top/*.TXT" -list -lc]
puts [ls top -ad -list -path]
puts [ls "top/*.log" -list names]
puts $names
exec touch -d @1577934245 top/c.log
puts -nonewline [ls "top/*.log" -la]
puts [ls "top/*.log" -la -list]
puts [ls "top/*.txt" -array found]
puts "$found(0) $found(1)"
puts [catch {ls top -array found} m]
puts [ls "top/*.txt" -r -list]
puts [ls top -r -ad -list]
puts [llength [ls top -r -all -list]]
puts -nonewline [string map [list $base/ {}] [ls top -r -af -path]]

# unlink: refusals, counts, folders skipped, read-only files kept (the unit tests see the messages
# that name full paths).
puts [catch {unlink "top/*.*"} m]
puts [catch {unlink *} m]
puts [unlink "top/*.log"]
puts [unlink top/none.txt]
puts [unlink top/sub]
puts [unlink top/sub -nocomplain]
exec chmod 444 top/a.txt
puts [unlink "top/*.txt" -nocomplain]
puts [glob "top/*"]

# rmdir.
puts [rmdir top/sub]
puts [unlink top/sub/d.txt]
puts [rmdir top/sub]
puts [rmdir top/sub]

# mktemp: eight lower-case letters and the extension, in the folder given; nothing is made.
set t [mktemp log $base/tmpdir]
puts [string equal [file dirname $t] $base/tmpdir]
puts [string length [file name $t]]
puts [string trim [file name $t] abcdefghijklmnopqrstuvwxyz]
puts "[is_dir $base/tmpdir] [file exists $t]"
puts [string equal [mktemp] [mktemp]]
puts [catch {mktemp tmp //server/share} m]

# The current folder.
puts [cd top]
puts [string equal [pwd] $base/top]
puts [string equal [getcwd -unix] $base/top]
puts [cd ..]
puts [cd nosuch]
puts [string equal [pwd] $base]
puts [cd top/]
puts [chdir $base]
puts "<[cd]>"
puts [cd /]
puts [pwd]
puts [cd C:/]
puts [pwd]
