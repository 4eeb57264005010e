# catch turns codes into results and keeps the reported message in ::errorMsg.
autoexec off
puts [catch {error boom} msg]
puts "msg=$msg errorMsg=$::errorMsg"
puts [catch {set y} msg]
puts "msg=$msg"
puts "errorMsg=$::errorMsg"
puts [catch {return -code break}]
puts [catch {return -code continue}]
puts [catch {set z 4} v]
puts "v=$v"
puts [catch {error msg info 0} v]
puts "v=$v"
proc p {} { error deep inf 2 17 }
puts "p returns: [p]"
puts "$::errorMsg $::errorInfo $::errorCode $::errorLine"
