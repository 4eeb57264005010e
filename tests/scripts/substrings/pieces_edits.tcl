# Pieces of a text and the edits that overwrite a variable in place.
puts "left: [left hello 2] [left hello 9] <[left hello 0]>"
set word abcdef
puts "left -var: [left word 3 -var] right -var: [right word 2 -var]"
puts "right: [right hello 3]"
puts "mids: [mids hello 2] [mids hello 2 3] <[mids hello 9]> [mids hello 0 2]"
setat v hello 2 3
puts "setat: $v"
set a(y) 1
setat a(x) hello 9 3
puts "setat element: $a(x)"

set v abcdef
puts "mid: [mid v XY 3] $v"
set v abcdef
puts "setl: [setl v XYZ] $v"
set v abcdef
puts "setr: [setr v XY] $v"
set v abcdef
puts "setc: [setc v XY] $v"
set v ab
puts "setr short: [setr v WXYZ] $v"
set v ab
puts "setc short: [setc v WXYZ] $v"

set v "  one two"
puts "chomp: <[chomp v]> <$v>"
puts "chomp: <[chomp v]> <$v>"
set v abcd
puts "chomp 2: [chomp v 2] $v"
set v abcd
puts "chomp -leave: [chomp v 2 -leave] $v"

# An edit through a link to an array element reaches the element.
set arr(k) abcdef
upvar 0 arr(k) e
mid e XY 2
puts "element: $arr(k)"
