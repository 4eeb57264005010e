# The first word a program prints.
proc out {args} {
    set text [spawn - {*}$args]
    return [chomp text]
}
puts [eq [username] [out id -un]]
puts [eq [hostname] [out uname -n]]
puts [eq [getsid [username]] S-1-22-1-[out id -u]]
puts [eq [pid] [out sh -c {echo $PPID}]]
setenv MOXEL_CHILD_SEES seen
puts [out sh -c {echo $MOXEL_CHILD_SEES}]
puts [eq [is_elevated] [eq [out id -u] 0]]
puts "process figures: [> [tid] 0] [> [mem_used] 0] [> [mem_used -ws] 0] [> [mem_used [pid]] 0]"
puts "no such process: [mem_used 0] [mem_used -7]"
puts "adapter number past the last: [eq [hostname 99] [hostname]]"
puts "getsid of nobody: [catch {getsid no_such_account_here} r] <$r>"
puts "is_elevated takes no word: [catch {is_elevated x}]"
