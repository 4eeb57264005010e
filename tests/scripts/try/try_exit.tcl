# Code 5 (exit) is not an error: the catch block does not run and the code ends the script,
# with the result as the exit value.
try {error 3 {} 5} catch {puts "not run"}
puts "not reached"
