puts before
source no_such_file.src
puts after
