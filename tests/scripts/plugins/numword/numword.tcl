# integer_to_words and words_to_integer.
lib moxel_numword
puts "info: [lrange [lib moxel_numword -info] 0 1]"
puts "description: [lib moxel_numword -description]"
puts "commands: [lib moxel_numword -commands]"

foreach n {105 1005 1234 7 -12 -0 3.05 0.0 1000000 9223372036854775807 9223372036854775808 12345678901234567890} {
    puts "$n: [integer_to_words $n]"
}
puts "-noand: [integer_to_words 105 -noand] / [integer_to_words 1005 -noand] / <[integer_to_words 7 -noand]>"
puts "-hyphen: [integer_to_words 1234 -hyphen] / [integer_to_words -9223372036854775807 -hyphen -noand]"
puts "-zero: [integer_to_words 007 -zero] / [integer_to_words 007]"
puts "options compare with case: [integer_to_words 21 -HYPHEN]"

puts "[words_to_integer two hundred thousand] [words_to_integer one thousand two hundred thirty-four]"
puts "[words_to_integer minus five] [words_to_integer three point one four] [words_to_integer {One Hundred AND Five}]"
puts "digits among the words: [words_to_integer 5 thousand and 12]"
puts "[words_to_integer nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six billion eight hundred fifty four million seven hundred seventy five thousand eight hundred seven]"
puts "banana: [catch {words_to_integer banana} m] $m"
puts "past 64 bits: [catch {words_to_integer ten quintillion} m] $m"
puts "-nocomplain: [words_to_integer banana -NOCOMPLAIN]"
puts "no argument: [catch {integer_to_words}] [catch {words_to_integer}]"
