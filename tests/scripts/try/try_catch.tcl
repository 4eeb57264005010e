# try runs its catch block on code 1 and 6 only; error prints nothing.
autoexec off
puts [try {error x} catch {set r 1}]
puts [try {error halt {} 6} catch {set r "caught stop"}]
puts [try {set r fine} catch {set r no}]
puts "break passes: [catch {try {return -code break} catch {set r no}}]"
puts "errorCode=$errorCode errorInfo=<$errorInfo> errorLine=$errorLine"
try {set missing} catch {puts "catch block ran"}
puts [catch {try {a} else {b}}]
try {error inner} catch {error outer}
puts "not reached"
