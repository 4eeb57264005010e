after 0 puts {a b}
after -50 puts negative
set r [after 20 set x 5]
puts "r=$r x=$x"
puts [vwait x]
puts [vwait never_assigned 100]
after 0 set e {}
puts "<$e>"
