# service: a unit that exists nowhere, an empty name, the word form, and the failures.
lib moxel_svc
puts "info: [lrange [lib moxel_svc -info] 0 1]"
puts "description: [lib moxel_svc -description]"
puts "commands: [lib moxel_svc -commands]"
set name moxel-no-such-unit-4711
puts "missing: [service $name] [service $name -verbose] [service $name -VERBOSE]"
puts "option only as the third word: [service $name x -verbose]"
puts "empty name: [service {}] [service {} -verbose]"
puts "no name: [catch {service}]"
