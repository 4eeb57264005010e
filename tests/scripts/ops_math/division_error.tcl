# A failed operator ends the script with an error after its report.
puts before
set q [/ 7 0]
puts after
