# The last system error: kept from the file commands, cleared, and told as text.
cd $env(MOXEL_TEST_TMP)
win_error clear
puts [get_win_error]
puts [copyfile none.txt copy.txt]
puts [get_win_error]
puts [win_error 0]
writefile src.txt new
writefile keep.txt old
exec chmod 444 keep.txt
puts [copyfile src.txt keep.txt -y]
puts [get_win_error]
puts [readfile keep.txt]
puts "<[win_error clear]>"
puts [get_win_error]
puts [win_error 2]
puts [win_error 5]
puts "<[win_error 999999]>"
