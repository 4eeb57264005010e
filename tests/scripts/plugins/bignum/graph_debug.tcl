# graph draws the digits as blocks (no colours when the output is not a terminal); debug makes each
# division show its steps, ending the line.
lib moxel_bignum
big graph 1230 2
big graph 12-3
big graph 777 -nonewline
puts |
big graph 4567 -1
puts "result: <[big graph 5]>"
big debug on
puts "quotient [big / 100 7]"
puts "nothing to do: [big / 5 7]"
big debug off
puts "quotient [big / 100 7]"
