# varray, vsplit and dumpvariant: bounds, element texts, handles in variables, foreach codes,
# released handles refused, the reports, and unloading.
lib moxel_variant
puts "info: [lrange [lib moxel_variant -info] 0 1]"
puts "description: [lib moxel_variant -description]"
puts "commands: [lib moxel_variant -commands]"
# Handles are addresses and differ from run to run: long numbers show as N.
proc scrub {text} {
    set out {}
    set sep {}
    foreach word [split $text " "] {
        set digits [string trim $word "'0123456789"]
        if {&& [string equal $digits ""] [> [string length $word] 8]} { set word [string map {0 {} 1 {} 2 {} 3 {} 4 {} 5 {} 6 {} 7 {} 8 {} 9 {}} $word]N }
        append out $sep$word
        set sep " "
    }
    return $out
}
proc t {args} {
    set code [catch {uplevel 1 $args} res]
    puts [scrub "[join $args { }] => '$res' code $code"]
}
# A command that leaves the result unchanged shows the text set just before it.
proc keeps {args} {
    set code [catch {uplevel 1 "set _ unchanged; $args"} res]
    puts [scrub "[join $args { }] => '$res' code $code"]
}

# Subscripts 1 to 3; an unwritten element has no text.
set h [varray create 3 1]
t varray lbound $h
t varray ubound $h
t varray size $h
keeps varray get $h 2
t varray set $h 2 x
t varray get $h 2
t varray list $h
# Out of the bounds: no text, no failure; a store there fails.
keeps varray get $h 0
keeps varray get $h 4
t varray set $h 4 y
# Dimensions: below 1 means the first, one the array lacks gives 0.
foreach sub {size lbound ubound} {
    foreach d {0 -1 1 2 99999999999} { t varray $sub $h $d }
}
t varray SIZE $h
t varray LBound $h
t varray size [varray create 2]
t varray lbound [varray create 2 -5]
t varray list [varray create 4]
t varray create 0
t varray create -3
t varray create abc
# Too many elements, or a last subscript past 32 bits.
t varray create 300000000
t varray create 2 2147483647

# vsplit and list: texts come back as the list they were, awkward ones included.
set v [vsplit {a {b c} d}]
t varray size $v
t varray lbound $v
t varray list $v
set awkward [list {} "tab\there" "x{y}" {p$q} "a\\" "\{" "\}x" "br\[k\]" "héllo" "日本" "two\nlines"]
set w [vsplit $awkward]
puts "round trip: [string equal [varray list $w] $awkward] [llength [varray list $w]]"
puts "as list writes it: [varray list $w]"
set texts {}
varray foreach $w e { lappend texts $e }
puts "foreach texts: [string equal $texts $awkward]"
t varray get $w 8
t varray get $w 9
t vsplit {}
t vsplit

# A variable holding the handle stands for it, except in set.
set name [vsplit {x y}]
t varray size name
t varray list name
t varray set name 0 z
t varray unset name
puts "name is now $name"
t varray size name
# Unset again, through the variable and through the released handle: nothing is freed twice.
t varray unset name
t varray unset $v
t varray unset $v

# A released handle is refused everywhere; a number that was never a handle too.
foreach handle [list $v 0 12345 abc] {
    t varray size $handle
    t varray ubound $handle
    keeps varray get $handle 0
    t varray get $handle 0 0
    t varray set $handle 0 x
    t varray list $handle
    t varray foreach $handle e { puts never }
}
t varray size {}
t varray get {} 0
t varray get $h -1
t varray set $h -1 x
t varray get $h 1 1
t varray get $h -1 0

# foreach: continue on the last element still completes with 0; break ends with 0; return leaves
# the procedure with its value; an error ends with 1.
set f [vsplit {1 2 3}]
set seen {}
t varray foreach $f e { lappend seen $e; if {== $e 3} continue }
puts "seen: $seen"
set seen {}
t varray foreach $f e { if {== $e 2} break; lappend seen $e }
puts "before break: $seen"
proc first_over {h n} { varray foreach $h e { if {> $e $n} { return $e } }; return none }
puts "return: [first_over $f 1] [first_over $f 5]"
t varray foreach $f e { error boom }
# Unwritten elements give the empty text; the script may release the array it walks.
set seen {}
t varray foreach [varray create 2] e { lappend seen "<$e>" }
puts "unwritten: $seen"
t varray foreach $f e { varray unset $f }
t varray size $f

# Word counts and unknown subcommands.
t varray
t varray size
t varray frob 1
t varray get h
t varray set h 1
t varray foreach h e
t dumpvariant
t dumpvariant a b

# dumpvariant reads only arrays of this plug-in: it prints the handle in full, in decimal and hex.
t dumpvariant 12345
t dumpvariant 0
set child $env(MOXEL_TEST_TMP)/dump.tcl
set fh [open $child w]
puts $fh {
    lib moxel_variant
    set d [vsplit {p q}]
    puts "handle $d [format %llx $d]"
    puts "code [dumpvariant d]"
    puts "code [dumpvariant $d]"
    varray unset d
    puts "code [catch {dumpvariant d}]"
    puts "code [catch {dumpvariant $d}]"
}
close $fh
exec "[info nameofexecutable] $child > ${child}.out"
set fh [open ${child}.out r]
set lines [split [read $fh] "\n"]
close $fh
set handle [lindex [lindex $lines 0] 1]
set hex [lindex [lindex $lines 0] 2]
puts "handle past 32 bits: [> $handle 4294967295]"
foreach line [lrange $lines 1 end] { puts [string map [list $handle H $hex X] $line] }

# Unloading releases every array; a handle from before is refused after a new load.
set kept [vsplit {k l}]
t lib moxel_variant -unload
lib moxel_variant
t varray size $kept
t varray list [vsplit {fresh start}]
