# linkedlist: keys and values, insert-after, lookups by prefix and position, walk, foreach.
lib moxel_list
puts "info: [lrange [lib moxel_list -info] 0 1]"
puts "description: [lib moxel_list -description]"
puts "commands: [lib moxel_list -commands]"
proc t {args} {
    set code [catch {uplevel 1 $args} res]
    puts "[join $args { }] => '$res' code $code"
}
proc keys {h} {
    set out {}
    for {set i 0} {< $i [linkedlist count $h]} {incr i} { lappend out [linkedlist item $h $i] }
    return $out
}

set h [linkedlist create]
t linkedlist add $h k
t linkedlist add $h k
t linkedlist count $h
t linkedlist add $h k v1
t linkedlist get $h k
# An empty value leaves the key without a value, and that is success.
t linkedlist add $h k ""
t linkedlist get $h k
t linkedlist item $h 0 -rvalue
t linkedlist add $h "" v
t linkedlist unset $h

# insert: behind the anchor, at the head when the anchor is missing; a later add goes at the end.
set h [linkedlist create]
linkedlist add $h a 1
linkedlist add $h b 2
t linkedlist insert $h missing x
t linkedlist add $h c
puts "keys: [keys $h]"
t linkedlist insert $h c y yv
t linkedlist add $h d
puts "keys: [keys $h]"
t linkedlist insert $h a ""
t linkedlist get $h y
t linkedlist in_list $h abc
t linkedlist in_list $h xz 1
t linkedlist in_list $h xz 2
t linkedlist in_list $h x -3
t linkedlist item $h 99
t linkedlist item $h -1
t linkedlist unset $h y
t linkedlist unset $h nothere
puts "keys: [keys $h]"

# foreach: continue goes on, break ends with 0, return leaves the procedure, an error gives 1.
set seen {}
t linkedlist foreach $h k v { if {== $k a} continue; lappend seen $k=$v }
puts "seen: $seen"
set seen {}
puts "break: [catch {linkedlist foreach $h k { lappend seen $k; if {== $k a} break }}] $seen"
proc first {h} { linkedlist foreach $h k { return "returned at $k" }; return "ran through" }
puts [first $h]
t linkedlist foreach $h k { error boom }
t linkedlist foreach $h k { linkedlist unset $h }
t linkedlist count $h

# Walk of an empty list (the addresses of a full one differ from run to run).
set w [linkedlist create]
linkedlist walk $w
linkedlist add $w one
t linkedlist foreach $w k {}
linkedlist unset $w
set e [linkedlist create]
t linkedlist foreach $e k {}

# Refusals: unknown and released handles, unknown words, too few words.
foreach sub {add get walk count in_list item insert unset foreach} {
    t linkedlist $sub $h k x y
}
t linkedlist frob
t linkedlist add 1
t linkedlist
