# A value of enum runs only as a command of the interpreter: an unknown word is an error, even with
# autoexec on, and never starts a program (the program here would print its words).
/bin/echo a program runs at the top level
puts "autoexec: [catch {enum {A = {/bin/echo PROGRAM RAN}}} m]"
puts $m
puts "A not defined: [catch {set A}]"
# autoexec is on again afterwards.
puts "option: [option autoexec]"
