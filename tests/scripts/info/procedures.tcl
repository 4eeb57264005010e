# What info tells about procedures and call frames.
autoexec off
proc p {x {y 2} {z {}}} { return [info level 0] }
puts [info args p]
puts "[info default p y v] <$v>"
puts "[info default p x v] <$v>"
puts "[info default p z v] <$v>"
set w kept
puts "[info default no_such x w] <$w>"
puts [catch {info default p x}]
puts [info body p]
puts [p 1 2]
puts [info ARGS p]
proc noargs {} {}
puts "<[info args noargs]>"
puts [catch {info args no_such}]
puts [catch {info body puts}]
puts [catch {info args}]
proc q {} { return "[info level] [info frame] [info procname] [info level 1]" }
puts [q]
puts "[info level] <[info procname]>"
proc deep {} { return [info level 5] }
puts [catch {deep}]
proc caller {} { callee a b }
proc callee {args} { return "[info level 0] | [info level -1]" }
puts [caller]
puts [catch {info level 1}]
