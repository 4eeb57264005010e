# mapdrive: identity and the forms that connect nothing.
lib moxel_mapdrive
puts "info: [lrange [lib moxel_mapdrive -info] 0 1]"
puts "description: [lib moxel_mapdrive -description]"
puts "commands: [lib moxel_mapdrive -commands]"
puts "syntax: [catch {mapdrive}]"
puts "no share: [mapdrive x:]"
puts "no share, any letter: <[mapdrive *]>"
