# cpu: identity, answers of the right shape on any processor, and the failures.
lib moxel_cpu
puts "info: [lrange [lib moxel_cpu -info] 0 1]"
puts "description: [lib moxel_cpu -description]"
puts "commands: [lib moxel_cpu -commands]"
foreach option {cores eax ebx ecx edx} {
    set v [cpu $option]
    puts "$option is a number: [expr {$v == [format %lu $v]}]"
}
puts "cores at least 1: [expr {[cpu cores] >= 1}]"
foreach option {bitness hyperthreading hypervisor} {
    set v [cpu $option]
    puts "$option: [expr {$v == "0" || $v == "1" || $v == "32" || $v == "64"}]"
}
puts "vendor is 12 characters: [string length [cpu vendor]]"
puts "name is not empty: [expr {[string length [cpu name]] > 0}]"
# Options are compared exactly; the message holds the whole word, however long.
foreach option {EAX Name {} x} {
    puts "$option: [catch {cpu $option} m] <$m>"
}
set long [string repeat x 300]
catch {cpu $long} m
puts "long option kept whole: [string length $m] [string equal $m "cpu: Unknown option '$long'\n"]"
puts "no option: [catch {cpu}]"
