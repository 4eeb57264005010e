# Failures of the numeric commands: a report and code 1 (6 for a wrong argument count).
puts "mode: [catch {mode 1 2 3}] [catch {mode A a}] [catch {mode {} {}}]"
puts "min: [catch {min 1 &z}] max: [catch {max 1 2 &q3}]"
puts "fmod: [catch {fmod 7 0}] [catch {fmod -7 0.0}]"
puts "hextoint: [catch {hextoint 10000000000000000}] [catch {hextoint 0x123456789abcdef01}]"
puts "fib: [catch {fib 94}] [catch {fib 2147483647}]"
puts "round: [catch {round 1 -2}] [catch {round 1 40000}]"
puts "bit: [catch {bit invert &x}]"
# Any operation but invert fails without a word.
puts "bit flip: [catch {bit flip 1}]"
puts "counts: [catch {ceil}] [catch {is_mod 1}] [catch {fraction 1 2}]"
