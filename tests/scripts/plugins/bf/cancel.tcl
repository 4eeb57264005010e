# Ctrl+C stops a bf program that never ends: the command fails, the interpreter goes on, and
# the interpreter's own handling of Ctrl+C comes back afterwards.
lib moxel_bf
set me [pid]
exec "(sleep 0.3; kill -INT $me) >/dev/null 2>&1 &"
set lb [format %c 91]
set rb [format %c 93]
set t0 [clock milliseconds]
puts "code [catch {bf "+${lb}${rb}"} res]"
puts "ran until the signal: [>= [- [clock milliseconds] $t0] 250]"
puts "after the cancel"
