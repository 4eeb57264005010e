# dns and rdns: identity, and the answers that need no query.
lib moxel_dns
puts "info: [lrange [lib moxel_dns -info] 0 1]"
puts "description: [lib moxel_dns -description]"
puts "commands: [lib moxel_dns -commands]"
puts "empty name: <[dns {}]> <[dns {} -mx]>"
puts "not an address: <[rdns no.such.name.invalid]> <[rdns 1.2.3.999]> <[rdns {}]>"
puts "no name: [catch {dns}] [catch {rdns}]"
