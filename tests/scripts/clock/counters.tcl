# The clock's counters, and its subcommand words.
puts "seconds: [<= [- [clock seconds] [now -ctime]] 1] [>= [clock seconds] 1577836800]"
puts "milliseconds: [<= [- [/ [clock milliseconds] 1000] [clock seconds]] 1]"
puts "clicks: [>= [clock clicks] 0] [< [clock clicks] 600000]"
puts "any case: [<= [- [clock SECONDS] [clock Seconds]] 1]"
puts [catch {clock now}]
puts [catch {clock}]
