# INT 21h functions 2Ah and 2Bh against the system's date program, read before and after the run.
lib moxel_asm -nocomplain
set tmp $env(MOXEL_TEST_TMP)
set f [open $tmp/now.sh w]
puts $f {date +%Y-%m-%dT%H:%M:%S > "$1"}
close $f
set program [join {
    {mov ax, 0x2a} {mov bx, 0} {int 0x21}
    {mov ax, 0x2b} {mov bx, 11} {int 0x21}
    {mov [10], 84} {mov ax, 0}
} "\r\n"]
exec sh $tmp/now.sh $tmp/before.txt
set r [asm $program]
exec sh $tmp/now.sh $tmp/after.txt
set before [string trim [readfile $tmp/before.txt] "\r\n"]
set after [string trim [readfile $tmp/after.txt] "\r\n"]
if {|| [eq $r $before] [eq $r $after]} {puts "date and time agree"} else {puts "asm: '$r', date: '$before' to '$after'"}
