# sockping: identity and the failures that need no peer.
lib moxel_sockping
puts "info: [lrange [lib moxel_sockping -info] 0 1]"
puts "description: [lib moxel_sockping -description]"
puts "commands: [lib moxel_sockping -commands]"
set reply old
puts "port 0: [catch {sockping 127.0.0.1 0 -var reply}] <$reply>"
puts "port not a number: [catch {sockping 127.0.0.1 http}]"
puts "no port: [catch {sockping 127.0.0.1}]"
