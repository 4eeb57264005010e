# rlm: identity.
lib moxel_rlm
puts "info: [lrange [lib moxel_rlm -info] 0 1]"
puts "description: [lib moxel_rlm -description]"
puts "commands: [lib moxel_rlm -commands]"
