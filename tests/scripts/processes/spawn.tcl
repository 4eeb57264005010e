# spawn captures output (escaped), or gives the result; -nowait returns at once.
set n [spawn v echo {{x} [y] $z}]
puts "n=$n"
puts "v=$v"
puts "dash=<[spawn - true]>"
puts "err=<[spawn - sh -c {printf oops >&2}]>"
spawn w -nowait sh -c {sleep 2; echo late}
puts "nowait=<$w>"
spawn e -echo printf {echoed\n}
puts "e=$e"
# Each word reaches the program whole: no command line to split again.
puts "whole=[spawn - printf {<%s>} {a b} {it's} {"q"} {$HOME} {a;b|c} {> x}]"
puts "sleep=[sleep 100]"
