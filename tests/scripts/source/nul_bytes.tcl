# A script text holding a NUL byte is refused with the line of the byte; nothing of it is cut
# off silently, whichever command runs it.
binary fromhex 7075747320610a707574732062007075747320630a v
foreach form {{eval $v} {if 1 $v} {while 1 $v} {catch $v} {foreach x 1 $v} {uplevel 0 $v}} {
    set code [catch $form m]
    puts "$code: [lindex $form 0]"
}
puts "source: [catch {source nul.src} m]"
puts "still here"
