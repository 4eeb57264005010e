# dhcp: identity and the forms that fail before any adapter is asked.
lib moxel_dhcp
puts "info: [lrange [lib moxel_dhcp -info] 0 1]"
puts "description: [lib moxel_dhcp -description]"
puts "commands: [lib moxel_dhcp -commands]"
puts "syntax: [catch {dhcp}]"
puts "no index: [catch {dhcp release}]"
puts "Renew: [catch {dhcp Renew 1}]"
set r -
puts "no such adapter: [catch {set r [dhcp start 999]}] $r"
puts "not enabled: [dhcp enabled 999]"
