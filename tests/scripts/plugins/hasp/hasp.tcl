# hasp: identity and the usage line.
lib moxel_hasp
puts "info: [lrange [lib moxel_hasp -info] 0 1]"
puts "description: [lib moxel_hasp -description]"
puts "commands: [lib moxel_hasp -commands]"
puts "syntax: [catch {hasp keys}]"
