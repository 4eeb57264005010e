# Passwords written in a script are masked wherever a line shows a command: in the trace lines of
# the commands holding them one and two levels deep, in trace.log, in the stack trace, in the
# wrong-argument echo and in the error messages quoting script text.
cd $env(MOXEL_TEST_TMP)
proc show_all {} {
    catch {http http://127.0.0.1:1/ -u Admin1Name -p Sesame1 -t 1}
    catch {if 1 {set c [encrypt abc Sesame2]}}
    catch {catch {decrypt [encrypt xyz Sesame3] -var Sesame4}}
}
trace add catch
trace add if
trace add http
trace add encrypt
trace add decrypt
show_all
catch {file delete trace.log}
trace log enabled
show_all
trace log disabled
trace remove *
set log [readfile trace.log]
puts "log lines: [llength [split [string trim $log] \n]]"
foreach pw {Sesame1 Sesame2 Sesame3 Sesame4 Admin1Name} {
    if {[string match *$pw* $log]} { puts "trace.log shows $pw" }
}
set shown [string map {******** MASK} $log]
puts "log masks: [string match "*-u MASK -p MASK -t 1*" $shown] [string match "*encrypt xyz MASK? -var MASK*" $shown]"

option stacktrace on
catch {if 1 {catch {http http://127.0.0.1:1/ -u Admin1Name -p Sesame5 -t 1} x; decrypt {not base64!} Sesame6}}
proc deeper {} { encrypt [decrypt {not base64!} Sesame7] Sesame8 }
catch {if 1 {deeper}}
option stacktrace off

# The wrong-argument echo of a command whose words hold scripts.
catch {while {[encrypt x Sesame9] ne ""}}
# The context a missing variable's report quotes.
catch {http http://127.0.0.1:1/ -p Sesame10 $nope}
puts "errorMsg: $::errorMsg"
