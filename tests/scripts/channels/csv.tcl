set name $env(MOXEL_TEST_TMP)/channels.csv
set f [open $name w]
puts $f "a,b"
puts $f "\"c d\",e"
puts $f ""
puts $f " x  ,y"
close $f
puts [input_csv $name]
puts [input_csv $name fields -max 3]
puts $fields
input_csv $name - -array rows
puts $rows(0)
puts $rows(2)
input_csv $name - -array keys -r
puts $keys(a b)
puts [input_csv $env(MOXEL_TEST_TMP)/absent.csv]
