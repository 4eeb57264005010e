# A text that is not Base64 fails with a message; the password is never shown.
puts [catch {decrypt abc pw}]
puts [catch {decrypt {YW=j} pw}]
puts [catch {decrypt {YWJj*} pw}]
puts [catch {encrypt nosuch pw -var}]
set a(1) x
puts [catch {encrypt a pw -var}]
puts [catch {decrypt a pw -var}]
