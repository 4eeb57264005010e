# misc: identity, the address and text rules, and the desktop answers on a machine without one.
lib moxel_misc
puts "info: [lrange [lib moxel_misc -info] 0 1]"
puts "description: [lib moxel_misc -description]"
puts "commands: [lib moxel_misc -commands]"
foreach {block address} {192.168.0.0/16 192.168.5.5  192.168.5.5 192.168.0.0/16  10.0.0.0/8 11.0.0.1
                         10.1.2.3/32 10.1.2.3  10.0.0.0/0 10.0.0.1  10.0.0.0/33 10.0.0.1  1.2.3.4/24 1.2.3.999} {
    puts "cidr_match $block $address: [cidr_match $block $address]"
}
foreach {pattern address} {192.168.*.* 192.168.7.9  192.168.1.? 192.168.1.7  192.168.1.? 192.168.1.70
                           10.* 10.2.3.4  10.0.0.1 10.0.0.2  1?.0.0.1 12.0.0.1} {
    puts "ip_match $pattern $address: [ip_match $pattern $address]"
}
# Every pattern of the list is checked, not only the last.
foreach {patterns address} {{10.* 192.168.*} 192.168.3.3  {1234.5 10.*} 10.1.1.1  {10.* 1234.5} 10.1.1.1
                            {10.*} 10.1.1.999  {11.* 12.*} 10.1.1.1  {a.b.c.d.e} 10.1.1.1} {
    puts "ip_filter {$patterns} $address: [ip_filter $patterns $address]"
}
foreach text {001A2B3C4D5E 00-1a-2b-3c-4d-5e 00-1a-2b-3c-4d-5 001A2B3C4D5G 001a2b3c4d5e0} {
    puts "is_mac $text: [is_mac $text] -f: [is_mac $text -f]"
}
puts "rot13: [rot13 Hello] [rot13 [rot13 {Hello, World! 123 xyz}]] <[rot13 {}]>"
set r keep
puts "sysmetrics -1: [catch {set r [sysmetrics -1]}] <$r>"
set r keep
puts "volume label: [catch {set r [volume label C:]}] <$r>"
puts "wallpaper bad: [catch {wallpaper frob}]"
puts "wallpaper set: [wallpaper set /tmp/x.bmp -tile]"
puts "properties: [properties /]"
puts "is_safe_mode: [is_safe_mode]"
puts "is_vhdboot: [catch {is_vhdboot}]"
puts "syntax: [catch {cidr_match 1.2.3.4}]"
puts "sysmetrics 80 is monitorcount: [expr {[sysmetrics 80] == [monitorcount]}]"
