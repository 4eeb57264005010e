# wordcount: words, or printable characters and tabs with -chars.
lib moxel_wordcount
puts "info: [lrange [lib moxel_wordcount -info] 0 1] [lib moxel_wordcount -description] / [lib moxel_wordcount -commands]"
set t "well-known\tdone\r\n\xe9t\xe9"
puts "words: [wordcount {well-known done}] [wordcount $t] [wordcount {}] [wordcount {--- ...}]"
puts "-chars: [wordcount $t -chars] [wordcount {} -chars]"
puts "-var: [wordcount t -var] [wordcount t -var -chars] unknown: [wordcount nosuch -var]"
puts "no argument: [catch {wordcount}]"
