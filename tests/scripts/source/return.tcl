# return in a sourced file ends it with code ok and its value as the result.
set r [source ret.src]
puts "r=$r a=$a code=[catch {source ret.src}]"
