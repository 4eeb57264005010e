puts [console width]
puts [console height]
puts [console show]
puts [screen width]
textcolor red
puts plain
textcolor
gotoxy 5 5
cls
puts [console scroll 1 2]
