# shell runs the words as a command line, then an interactive shell that ends with the input.
puts "shell=[shell printf {'from shell %s\n'} hi]"
puts "pipe=[shell echo piped | tr a-z A-Z]"
puts "bare=[shell]"
