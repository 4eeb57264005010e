# readfile and writefile: whole texts, lengths, appending, variables, lines into arrays.
cd $env(MOXEL_TEST_TMP)
puts [writefile a.txt "hello world"]
puts [readfile a.txt]
puts [writefile a.txt "abcdef" 3]
puts [readfile a.txt]
puts [writefile a.txt "XYZ" -append]
puts [readfile a.txt]
puts [writefile a.txt "abc" 99]
puts [readfile a.txt v]
puts $v
puts [readfile a.txt w -max 2]
puts $w
set text "from a variable"
puts [writefile b.txt text -var]
puts [readfile b.txt]
puts [writefile c.txt "tab\\there" -unescape]
puts [string length [readfile c.txt]]
writefile c.txt "tab\\there"
puts [string length [readfile c.txt]]
# An empty file is no failure.
puts [writefile empty.txt ""]
puts "<[readfile empty.txt]> [readfile empty.txt e] <$e>"

# Lines: CR LF and LF ends; the final line break yields an empty last line.
writefile lines.txt "one\r\ntwo\n\r\nthree\r\n"
puts [readfile lines.txt arr -array]
puts "$arr(0)|$arr(1)|$arr(2)|$arr(3)|$arr(4)"
puts [readfile lines.txt nb -array -noblank]
puts "$nb(0)|$nb(1)|$nb(2)"
# -max n stops after element n + 1 (n + 2 elements); the result counts every line read.
foreach n {1 2 3 9 0 -4} {
    puts "max $n: [readfile lines.txt m$n -array -max $n] [lsort [array names m$n]]"
}
puts [readfile lines.txt -array]

# Failures.
puts [catch {readfile missing.txt} m]
puts [catch {writefile nofolder/x.txt hello} m]
# A read-only file is never overwritten (for root too).
writefile ro.txt "stays"
exec chmod 444 ro.txt
puts [catch {writefile ro.txt "gone"} m]
puts [readfile ro.txt]
puts [catch {writefile x.txt nosuchvar -var} m]
puts "<$m>"
puts [catch {writefile} m]

# The file command hands these to the channel and file commands.
writefile d.txt "first\r\nsecond\r\n"
set f [file open d.txt r]
puts [file gets $f]
puts [file tell $f]
puts [file eof $f]
puts [file rewind $f]
puts [file gets $f]
puts [file close $f]
puts [string equal [file md5 d.txt] [md5_file d.txt]]
puts "[file size d.txt] [file exists d.txt] [file isfile d.txt]"
puts [file delete d.txt]
puts [file exists d.txt]
