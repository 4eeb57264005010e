# Words, quoting and substitution through the evaluator.
puts hello
puts "two words"
puts {braced $not [substituted]}
puts [subst {nested [subst inner]}]
puts a; puts b
puts "adjacent"[subst pieces]
puts -nonewline "no line end"
puts ""
puts stderr "to the error stream"
puts -nonewline
puts ""
puts -x
