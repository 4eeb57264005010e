puts hello
puts -nonewline "no end"
puts ""
puts "trailing" -nonewline
puts ""
puts -nonewline
puts ""
puts -dash
puts stdout "to stdout"
puts sample "s words are stdout"
puts stdin "nowhere"
puts stderr "to stderr"
puts "tab\tand\\backslash"
puts [puts quiet]
