# A name that is taken is refused and nothing changes; a bad formal is refused.
autoexec off
proc keep {} { return kept }
puts [catch {proc keep {} { return replaced }} r]
puts [keep]
puts [catch {proc puts {} {}}]
puts "still prints"
puts [catch {proc bad {a {b c d}} {}}]
puts [catch {bad}]
