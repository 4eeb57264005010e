set text {a "quoted" word
and a second line}
puts $text
set empty {}
puts "<$empty>"
puts {braced $not substituted}
