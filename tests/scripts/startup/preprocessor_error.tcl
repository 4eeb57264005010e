puts "must not run"
set x {
