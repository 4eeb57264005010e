# One order for every infix path: expr, calc and explain agree.
puts "[expr 1+2*3] [calc 1+2*3] [explain 1+2*3]"
puts "[expr 2*3+4*5] [calc 2*3+4*5] [explain 2*3+4*5]"
puts "[expr 1+5%3] [calc 1+5%3] [explain 1+5%3]"
puts "[expr 1<2*3] [calc 1<2*3] [explain 1<2*3]"
puts "[expr 2*3**2] [calc 2*3**2] [explain 2*3**2]"
puts "[expr -2**2] [calc -2**2] [explain -2**2]"
puts "[expr 10-2*3-1] [calc 10-2*3-1] [explain 10-2*3-1]"
puts "[expr (1+2)*3] [calc (1+2)*3] [explain (1+2)*3]"
puts "[expr 1--2] [calc 1--2] [explain 1--2]"
puts "[expr {1 << 2 + 1}] [calc {1 << 2 + 1}] [explain {1 << 2 + 1}]"
puts "[expr {6 & 3 | 8}] [calc {6 & 3 | 8}] [explain {6 & 3 | 8}]"
puts "[expr {1 || 0 && 0}] [calc {1 || 0 && 0}] [explain {1 || 0 && 0}]"
puts [expr {1 ? 2 : 3}]
puts [expr {0.5 ? 2 : 3}]
puts [expr {1 eq 1}]
puts [expr ""]
puts [expr -5]
puts [calc {"abc" eq "abc"}]
