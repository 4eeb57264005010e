# Procedures redefined around a compiled body: a running procedure cannot be removed or defined
# again, but the body another name runs can be swapped while it runs, and recursion follows a
# redefinition at once.
autoexec off

# A procedure trying to redefine itself is refused and runs on with its own body.
proc self {n} {
  set a "first $n"
  puts "proc: [catch {proc self {n} { return "second $n" }}] $::errorMsg"
  puts "undef: [catch {undef self}] $::errorMsg"
  puts "rename: [catch {rename self other}] $::errorMsg"
  return "$a still"
}
puts [self 1]
undef self
proc self {n} { return "second $n" }
puts [self 2]

# Running as an alias, the procedure removes its other name and defines it anew; its own body
# goes on, and the new one runs when called.
proc p {n} {
  set out "old $n"
  if {> $n 0} {
    undef p
    proc p {n} { return "new $n" }
    append out " / [p [- $n 1]]"
  }
  set tail after
  return "$out $tail"
}
alias q p
puts [q 2]
puts [q 0]
puts [p 5]

# Recursion through a procedure redefined between runs: same name, another body.
proc fibo {n} { if {< $n 2} { return $n }; return [+ [fibo [- $n 1]] [fibo [- $n 2]]] }
puts "fibo: [fibo 15]"
undef fibo
proc fibo {n} { if {< $n 2} { return 1 }; return [+ [fibo [- $n 1]] [fibo [- $n 2]]] }
puts "fibo: [fibo 15]"

# A helper redefined deep in a recursion: frames below the change and the callers after it see
# the new body, frames above it saw the old one.
proc leaf {} { return A }
proc down {n} {
  set v [leaf]
  if {== $n 2} {
    undef leaf
    proc leaf {} { return B }
  }
  if {> $n 0} { append v [down [- $n 1]] }
  append v [leaf]
  return $v
}
puts "down: [down 4]"

# The same body text under two procedures whose formals come in another order: each frame finds
# its own variables.
proc ab {a b} { set c [- $a $b]; incr a; return "$a $b $c" }
proc ba {b a} { set c [- $a $b]; incr a; return "$a $b $c" }
foreach i {1 2} { puts "[ab 10 3] | [ba 10 3]" }

# A body defined again with the same text but other formals, after a call that grew its layout:
# the new procedure starts clean.
proc again {x} { set local "[info exists x] [info exists extra]"; set extra $local; return $local }
puts [again 1]
undef again
proc again {y} { set local "[info exists x] [info exists extra]"; set extra $local; return $local }
puts [again 2]
