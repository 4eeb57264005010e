# What http refuses before it sends anything, and a server that is not there: each fails with its
# report, or silently with -nocomplain. (tests/http/ runs the requests against real servers.)
foreach url [list https://example.org/ ftp://example.org/ "http://example.org/\r\nX-Extra: 1"] {
    puts "[catch {http $url} m -quiet] $::errorMsg"
}
set ::errorMsg none
puts "[catch {http https://example.org/ -nocomplain}] $::errorMsg"
# Port 1 on the loopback interface has no listener: the connection is refused at once.
puts "[catch {http http://127.0.0.1:1/ -t 5} m -quiet] $::errorMsg"
set ::errorMsg none
puts "[catch {http 127.0.0.1/ 1 -t 5 -nocomplain}] $::errorMsg"
