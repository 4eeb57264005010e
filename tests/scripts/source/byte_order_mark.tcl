# A script saved with a UTF-8 byte order mark runs from its first word, as the main script,
# and through source.
if {[info exists ::again]} {
    puts "sourced: ok"
    return
}
puts "main: ok"
set ::again 1
source [info script]
