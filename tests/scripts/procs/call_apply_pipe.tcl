# call keeps only a procedure's failure; apply runs a temporary procedure; pipe chains results.
autoexec off
proc fails {} { error oops }
proc breaks {} { return -code break }
puts "call fails: [catch {call fails}]"
puts "call breaks: [catch {call breaks}]"
call puts {{joined words}}
puts [apply {{x} {+ $x 1}} 4]
puts [apply {{a {b 10}} {+ $a $b}} 1]
puts "apply error: [catch {apply {{} {error inner}} x} m] $m"
proc show args { puts "<$args>"; K shown }
K seed; pipe show a , show b ,   , show c
