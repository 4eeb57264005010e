# arp: identity and the failures that need no neighbour.
lib moxel_arp
puts "info: [lrange [lib moxel_arp -info] 0 1]"
puts "description: [lib moxel_arp -description]"
puts "commands: [lib moxel_arp -commands]"
puts "syntax: [catch {arp}] [catch {rarp}]"
set r -
puts "bad address: [catch {set r [arp 300.1.2.3 -list]}] $r"
puts "empty address: [catch {arp {}}]"
puts "thirteen digits: [catch {rarp 00112233445566}]"
puts "not hex: [catch {rarp 0011223344GG}]"
