// script.cpp -- the drive report script kevra runs.
#include "programs/kevra/script.h"

// Every word is a built-in one. The percentage is laid over the middle of the bar as part of the
// row itself, so that the row looks the same on a terminal and in a file or pipe, where no cursor
// can be moved.
const char kevra_script[] = R"TCL(option expression off
array set dtype {0 Unknown 1 Error 2 Removable 3 Fixed 4 Remote 5 CD/DVD 6 RAMDisk} -const
const MB 1048576.0
const barlength 41
const high_threshold 80
const middle_threshold 60
# The column where the percentage starts, over the bar.
const percent_column 55

puts "   Status          Size(Mb)   Free(Mb)               Space Used"
puts [string repeat - 79]

loop i [asc A] [asc Z] {
    set L [chr $i]
    set type [info disktype $L]
    # Undetermined drives and letters without a root have no row.
    if {<= $type 1} {continue}
    set size 0
    if {== $type 4} {
        if {== [diskstat $L] 1} {
            set free [diskfree $L]
            set size [info disksize $L]
            set row [format "%s %-10s %12s %12s" $L Networked [comma [round [/ $size $MB] 2]] [comma [round [/ $free $MB] 2]]]
        } else {
            set free 0
            set row [format "%s %-10s %12s %12s" $L Disconnect 0.00 [comma [/ 0 $MB]]]
        }
    } else {
        set free [diskfree $L]
        set size [info disksize $L]
        set row [format "%s %-10s %12s %12s" $L $dtype($type) [comma [round [/ $size $MB] 2]] [comma [round [/ $free $MB] 2]]]
    }
    puts -nonewline $row
    if {!= $size 0} {
        set used [- $size $free]
        set percent [* [/ [double $used] $size] 100]
        if {> $percent $high_threshold} {
            set colour red
        } elseif {>= $percent $middle_threshold} {
            set colour yellow
        } else {
            set colour green
        }
        set blocks [/ [* $barlength [double $used]] $size]
        set bar [format "%*s" $barlength [string repeat [chr 223] [max 1 $blocks]]]
        set label [format " %5s%% " [round $percent 2]]
        # The bar's characters before the percentage, then the percentage in the normal colour,
        # then the rest of the bar.
        set before [- [- $percent_column [string length $row]] 1]
        if {< $before 0} {set before 0}
        textcolor $colour
        if {> $before 0} {puts -nonewline [string range $bar 0 [- $before 1]]}
        textcolor
        puts -nonewline $label
        textcolor $colour
        puts -nonewline [string range $bar [+ $before [string length $label]] end]
        textcolor
    }
    newline
}
)TCL";
