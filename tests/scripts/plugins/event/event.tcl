# event: identity and the forms that fail before anything is sent or stored.
lib moxel_event
puts "info: [lrange [lib moxel_event -info] 0 1]"
puts "description: [lib moxel_event -description]"
puts "commands: [lib moxel_event -commands]"
foreach words {{add} {remove} {is_source} {log MyApp} {frob x} {Add x}} {
    puts "event $words: [catch {event {*}$words}]"
}
puts "syntax: [catch {event}]"
