# bf reads its input through ",": a program that echoes its input in upper case until a line end.
lib moxel_bf
set upper {,----------[----------------------.,----------]}
puts "=> '[bf $upper -c]'"
# The end of the input reads as 0.
puts "=> '[bf {,[.,]} -c]'"
