puts [gets answer]
puts $answer
puts [gets]
puts [gets]
puts [eof stdin]
