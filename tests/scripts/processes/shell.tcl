# shell runs the words, then an interactive shell that ends with the input.
puts "shell=[shell printf {from shell %s\n} hi]"
puts "bare=[shell]"
