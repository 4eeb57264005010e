# 999 nested calls return normally from level 1000, each frame with its own variables.
autoexec off
proc down {n} {
    set mine $n
    if {== $n 0} { return [level] }
    set deepest [down [- $n 1]]
    if {!= $mine $n} { return "frame lost its variable" }
    return $deepest
}
puts [down 999]
puts [catch {down 1000}]
