# printf writes the text and answers its length; a failing format passes its code on.
set n [printf "%s=%d|" x 42]
puts ""
puts "n=$n"
set n [printf "%b" 0]
puts "empty n=$n"
puts [catch {printf "%2000d" 1}]
