# bigtext measured (-q), listed and refused; its drawing is checked on a terminal.
lib moxel_bigtext
puts "info: [lrange [lib moxel_bigtext -info] 0 1] [lib moxel_bigtext -description] / [lib moxel_bigtext -commands]"
puts "Hi: [bigtext Hi -q] -space: [bigtext Hi -q -space] lower case: [bigtext hi -q] line ends skipped: [bigtext "H\r\ni" -q]"
# "/" stands for the backslash, which puts would read as an escape.
puts "list: [string map [list [format %c 92] /] [bigtext x -list]]"
# The width of every glyph, as the table gives them.
set widths {}
foreach c [split "!$%'*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ" {}] { lappend widths "$c[bigtext $c -q]" }
puts "widths: $widths"
puts "blank, tab, quote, brackets, backslash, braces: [bigtext " " -q] [bigtext "\t" -q] [bigtext [format %c 34] -q] [bigtext [format %c 91] -q] [bigtext [format %c 93] -q] [bigtext [format %c 92] -q] [bigtext [format %c 123] -q] [bigtext [format %c 125] -q]"
set t "a[format %c 35]b"
puts "not handled: [catch {bigtext $t -q} m] <$m>"
puts "-nocomplain: [bigtext $t -q -nocomplain]"
puts "no argument: [catch {bigtext}]"
