# lib loads the test plug-in, registers its words, answers questions about it and unloads it.
puts "modules before: <[lib -modules]>"
set n [lib moxel_ptest -nocomplain]
puts "loaded: $n (llength is a built-in: refused, the rest registered)"
puts "loaded: [lib moxel_ptest -loaded] [lib -loaded MOXEL_PTEST] [lib -loaded moxel_ptest.dll] [lib -loaded other]"
puts "modules: [lib -modules]"
puts "description: [lib moxel_ptest -description]"
puts "commands: [lib moxel_ptest -commands]"
set info [lib moxel_ptest -info]
puts "info: [lrange $info 0 1] [string match 0x* [lindex $info 2]]"
puts "again: [catch {lib moxel_ptest} m] [catch {lib moxel_ptest -nocomplain} m]"
puts "llength is still the built-in: [llength {a b c}]"
puts "inits: [ptest_inits]"
puts "counter: [ptest_counter] [ptest_counter] [ptest_counter]"
# A busy library refuses; then it goes with every word, and comes back with fresh state.
ptest_busy 1
puts "busy: [catch {lib moxel_ptest -unload} m] [lib moxel_ptest -loaded] [ptest_counter]"
ptest_busy 0
puts "unloaded: [lib moxel_ptest -unload] [lib moxel_ptest -loaded] [defined ptest_counter]"
autoexec off
puts "gone: [catch {ptest_counter}]"
autoexec on
puts "list: [lib moxel_ptest -list -nocomplain]"
puts "fresh: [ptest_counter] inits [ptest_inits]"
# -replace takes over the built-in word; unloading the library gives the built-in back.
puts "replace: [lib moxel_ptest -replace] inits [ptest_inits]"
puts "shadowed: [llength {a b}]"
puts "replace again: [lib moxel_ptest -replace] inits [ptest_inits]"
puts "unload: [lib moxel_ptest -unload] [llength {a b}]"
proc ptest_counter {} { return "the procedure" }
puts "a procedure taken over: [lib moxel_ptest -replace] [ptest_counter]"
puts "and given back: [lib moxel_ptest -unload] [ptest_counter]"
puts "not loaded: [catch {lib moxel_ptest -unload} m] [catch {lib moxel_ptest -unload -nocomplain} m]"
puts "info not loaded: [catch {lib moxel_ptest -info} m]"
puts "missing: [catch {lib no_such_plugin} m] [catch {lib no_such_plugin -nocomplain} m]"
puts "wrong args: [catch {lib} m]"
puts "modules after: <[lib -modules]>"
