# -quiet silences the first report of each block; later ones print.
autoexec off
try {expr 1/0} catch {puts "division caught"} -quiet
try {set nope} catch {puts "quiet catch"} -quiet
try {set nope} catch {catch {set first}; catch {set second}} -quiet
puts [catch {set nope} m -quiet]
puts "m=<$m>"
