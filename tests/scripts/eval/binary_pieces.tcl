# A word built from pieces keeps every piece: a binary value among them gives its text up to
# its first NUL, and what comes after it stays.
binary set z [fromhex 5c7830303431]
binary set u {ab\x00cd}
set y "<$z>"
puts "quoted: [string length $y] $y"
puts "<$z>"
puts "unquoted: [string length <$z>] [string length $z>] <$u> a${z}b $u$z|"
puts "brackets: <[string length $z]$z[string length $u]>"
puts "expr: [expr {"<$z>"}] [expr {"<$u>"}]"
let q = {"<$z|$u>"}
puts "let: $q"
puts "subst: [subst {<$z>}] [subst {<${z}|$u>}]"
set a(1) $z
puts "element: <$a(1)> <$a(1)$a(1)>"
proc f {} {
    binary set b [fromhex 5c7830303431]
    set y "<$b>"
    return "[string length $y] $y <$b$b>"
}
puts "proc: [f] [f]"
foreach i {1 2} { set y "$i<$z>"; puts "loop: $y" }
# The value alone is still the whole value.
puts "alone: [string length $z] [binary length z]"
