# A child interpreter: its variables and procedures stay its own; exit in it gives its result to
# the caller.
set v outer
set r [interp {set inner 1; proc child_only {} {return 1}; exit "child saw $v, argc $argc"} -var v]
puts $r
puts "proc in caller: [defined child_only -proc]"
puts "variable in caller: [catch {set inner}]"
set code [catch {interp {error "child failed"}} message]
puts "error: $code $message"
