# ansi on a pipe: sequences are obeyed or removed, and no escape reaches the output.
lib moxel_ansi
puts "info: [lrange [lib moxel_ansi -info] 0 1] [lib moxel_ansi -description] / [lib moxel_ansi -commands]"
set e "\x1b\x5b"
ansi "${e}1;31mHello${e}32m green${e}0m grey${e}44m\x07 bell\x1bx lone${e}10;5H.\n"
ansi "${e}31mno colour${e}K\n" -noansi
puts "-codes without -text: the rest of each sequence is text"
ansi "a${e}31mb${e}1;44mc\n" -codes
puts "-codes -text:"
ansi "a\r\n${e}31mb\tc\n" -codes -text
puts ""
puts "-trans:"
ansi "${e}m${e}1;31m${e}1;2;3;4H${e}1;2;3;4;5mz\n" -trans
puts "-trans -codes (no plain text):"
ansi "x${e}2Jy\n" -trans -codes
puts "-width 4:"
ansi "abcdefghij" -width 4
puts ""
puts "-80:"
ansi [string repeat x 85] -80
puts ""
set b [format %c 92]
set u "a${b}nb${b}${b}c${b}"
ansi $u -unescape
puts ""
ansi "\xba\xcd\xd5\xb7\xd7" -fix
ansi "\xba\xcd\xd5\xb7\xd7" -fix2
ansi "\xba\xd5" -fix -fix2
puts ""
set v "from ${e}33ma variable\n"
ansi v -var
puts "unknown -var: [catch {ansi nosuch -var}]"
puts "unterminated: [catch {ansi "${e}12"}] ESC at the end: [catch {ansi "${e}"}] ESC bracket at the end: [catch {ansi "${e}"}]"
puts ""
puts "-step at the end of input: [catch {ansi "a${e}1mb${e}0mc" -step}]"
puts ""
puts "no argument: [catch {ansi}]"
