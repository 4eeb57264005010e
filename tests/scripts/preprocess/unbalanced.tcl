puts "this never runs"
proc broken {} {
    puts x
