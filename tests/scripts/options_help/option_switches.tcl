# Queries, side effects and one level of push and pop.
puts [option echo]
option echo on
puts [option echo]
puts [option autoexec]
option escape on
puts [option autoexec]
puts [option stacktrace]
option stacktrace push
option STACKTRACE On
puts [option stacktrace]
option stacktrace pop
puts [option stacktrace]
option preprocessor pop
puts [option preprocessor]
option preprocessor off push
puts [option preprocessor]
option preprocessor pop
puts [option preprocessor]
option breakpoint
puts [option stacktrace]
option breakpoint reset
puts [option breakpoint]
puts [option stacktrace]
option breakpoint off
puts [option breakpoint]
puts [option stacktrace]
