eval puts hi
eval "{puts a} b"
set cmd {puts "x y"}
eval $cmd
set r [eval set v 5]
puts "r=$r v=$v"
eval {}
puts [eval {set w {}}]|
