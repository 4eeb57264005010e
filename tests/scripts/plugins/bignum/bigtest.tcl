# bigtest reads pi and sets dllvar through the host routines.
lib moxel_bignum
unset pi -const
puts "<[bigtest]>"
puts "dllvar: $dllvar"
