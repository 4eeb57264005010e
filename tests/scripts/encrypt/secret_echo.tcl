# Trace lines and the stack trace show the password as ********.
set pw hunter2
trace add encrypt
trace add decrypt
set c [encrypt value $pw]
set p [decrypt c -var $pw]
set p [decrypt c $pw -var]
trace remove *
option stacktrace on
catch {decrypt {not base64!} $pw}
