set f [open $env(MOXEL_TEST_TMP)/errors.txt w]
puts $f data
puts [close $f]
puts [eof 0]
# A relative name inside the scratch folder keeps the message the same on every run.
cd $env(MOXEL_TEST_TMP)
puts [open no-such-dir/none.txt]
