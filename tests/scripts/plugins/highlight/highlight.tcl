# highlight (HTML and RTF) and rtf_escape.
lib moxel_highlight
set q [format %c 34]
# "~" stands for the hash sign, which a braced text of a script cannot hold.
# RTF control words are shown with "/" for the backslash, which puts would take as an escape.
proc slash {t} { return [string map [list [format %c 92] /] $t] }
proc h {t args} { return [highlight [string map [list ~ [format %c 35]] $t] {*}$args] }
puts "info: [lrange [lib moxel_highlight -info] 0 1] [lib moxel_highlight -description] / [lib moxel_highlight -commands]"
puts [h {set x [expr {$a(1) + 0x1F}] ;~ note "in" it}]
puts [h {puts "a ~ b"; Set y 2.5e3}]
puts "bat: [h {ECHO off & rem done} -f bat]"
puts "bat REM: [h {x REM comment <b>} -f bat]"
puts "asm: [h {MOV ax, 5 ; comment} -f asm]"
puts "html: [h {<!-- c --><b class="x">&amp;</b>} -f html]"
puts "markup in the text stays text: [h {<script>alert(1)</script> & "<i>"}]"
puts "block: [h {a /* b */ c /* open}]"
puts "string over two calls: [h "set s ${q}open"] | [h "still$q after"]"
puts "reset: [h "${q}open"] | <[highlight x -reset]> | [h {not a string}]"
puts "member: [h {(obj).name}] var braces: [h {${a b}c}]"
puts "escaped quote: [h {"a\"b" c}]"
puts "rtf: [slash [h {set x "a" ;~ c} -rtf]]"
puts "rtf block over two calls: [slash [h {a /* b} -rtf]] | [slash [h {c */ d} -rtf]]"
puts "rtf string over two calls: [slash [h "${q}a" -rtf]] | [slash [h "b$q c" -rtf]]"
puts "rtf_escape: [slash [rtf_escape {a {b} \[x\] \\ \q \$}]]"
puts "unknown language: [catch {highlight x -f cobol}] unrecognised: [catch {highlight x -z}]"
puts "empty: <[h {}]>"
puts "no argument: [catch {highlight}] [catch {rtf_escape}]"
