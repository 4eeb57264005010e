puts before
source unbalanced.src
puts after
