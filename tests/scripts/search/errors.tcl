# Failures report and return code 1; catch gives the code and the message.
puts [catch {strstr nosuch x -var}]
puts [catch {rinstr hay nosuch -var}]
set hay abc
puts [catch {rinstr hay nosuch -var}]
puts [catch {stripto : nosuch -var}]
set arr(1) x
puts [catch {stripto : arr -var}]
set empty ""
puts [catch {striptor : empty -var}]
puts [catch {strto nosuch = -var}]
puts [catch {extract nosuch 123 -var}]
puts [catch {filter nosuch 123 -var}]
puts [catch {cmp abc abc 0}]
puts [catch {cmp abc abc 1 0}]
puts [catch {cmp abc abc x}]
puts [catch {instr abc} m]
puts [catch {index abc} m]
