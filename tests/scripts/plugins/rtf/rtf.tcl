# rtf write: the document, its options, the escapes and the failures.
option escape off
cd $env(MOXEL_TEST_TMP)
lib moxel_rtf
puts "info: [lrange [lib moxel_rtf -info] 0 1]"
puts "description: [lib moxel_rtf -description]"
puts "commands: [lib moxel_rtf -commands]"
proc show {path} { set h [open $path rb]; set t [read $h]; close $h; puts [string map [list [format %c 13] <CR>] $t] }

set crlf [format %c%c 13 10]
set bs [format %c 92]
set text "First line {braced} back${bs}slash${crlf}Second line[format %c 10]third, after a lone LF"
puts "written: <[rtf write a.rtf $text]>"
show a.rtf
puts "exists: [catch {rtf write a.rtf other} m] $m"
show a.rtf
rtf write a.rtf "With two fonts" -y -font Courier -font {Odd;Name} -fs 12
show a.rtf
# Backslashes are made with format: the script reader turns some pairs into control characters.
rtf write a.rtf "{${bs}b bold}" -rtf -y -fs 0 -colourtable "{${bs}colortbl;${bs}red1${bs}green2${bs}blue3;}"
show a.rtf
set body "From a variable"
rtf write b.rtf body -var -v
show b.rtf
rtf write c.rtf nosuch -var
show c.rtf
# A colour table that would close its group and open others is refused.
set evil "[format %c 123]${bs}colortbl;[format %c 125][format %c 123]${bs}object[format %c 125]"
puts "bad colour table: [catch {rtf write d.rtf x -colourtable $evil} m] $m [file exists d.rtf]"
puts "not write: [catch {rtf read a.rtf x} m] $m"
puts "too few words: [catch {rtf write a.rtf} m] $m"
file mkdir folder
puts "a folder: [catch {rtf write folder x -y} m] $m"
puts "no folder: [catch {rtf write no/such.rtf x} m] $m"
puts "no argument: [catch {rtf}]"
