# ping and ip_from_host: identity, and the answers that need no echo.
lib moxel_ping
puts "info: [lrange [lib moxel_ping -info] 0 1]"
puts "description: [lib moxel_ping -description]"
puts "commands: [lib moxel_ping -commands]"
puts "bad address: <[ping 1.2.3.999 100]> <[ping 1.2.3.999 100 -list]> <[ip_from_host 1.2.3.999]>"
puts "empty host: <[ping {} 100]> <[ip_from_host {}]>"
puts "dotted: <[ip_from_host 10.1.2.3]>"
# The third word is the time-out: an option or a word there is refused.
foreach word {-list 100ms 99999999999} {
    puts "$word: [catch {ping 127.0.0.1 $word}]"
}
puts "no host: [catch {ping}] [catch {ip_from_host}]"
