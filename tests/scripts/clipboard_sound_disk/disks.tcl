# C: is the root file system: fixed, usable, its free space from the file system.
puts "disktype C: [disktype C]"
puts "disktype empty: [disktype {}]"
puts "diskstat c: [diskstat c]"
puts "diskstat c -name: [diskstat c -name]"
puts "diskfree C above 0: [> [diskfree C] 0]"
puts "diskfree 1: [diskfree 1]"
puts "code: [catch {diskstat 1}] [string trimright $::errorMsg "\r\n"]"
proc p {} {diskstat @}
puts "code: [catch {p}] [string trimright $::errorMsg "\r\n"]"
