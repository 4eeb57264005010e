# cmdcount, checkheap, dummy.
puts [cmdcount {set a 1; set b 2}]
puts [cmdcount {set a 1} r]
puts "r=$r"
puts [cmdcount {error boom} r]
puts "r=$r"
puts [cmdcount -reset]
puts [< [cmdcount] 5]
puts <[checkheap 10]>
checkheap 12 -v
checkheap -5 -v
puts [dummy a -return b]|
puts [dummy -return a b]|
puts [dummy a {b c} -list]
puts [dummy x {y z}]
