# A library whose command is running cannot be unloaded, whatever it exports: the unload is refused
# as busy and everything stays loaded; once its commands have returned it goes as usual.
autoexec off
foreach name {moxel_ptest moxel_ptest_bare} {
    lib $name -nocomplain
    puts "$name from its command: [catch {ptest_eval "lib $name -unload"} m] <$m> [lib $name -loaded]"
    puts "errorMsg: $::errorMsg"
    puts "nested: [ptest_eval "ptest_eval {catch {lib $name -unload -nocomplain}}"] [lib $name -loaded]"
    # on_error runs inside the plug-in command that reported.
    proc on_error {} { puts "on_error: [catch {lib $::name -unload} m] [lib $::name -loaded]" }
    puts "reported: [catch {ptest_eval {set missing}}]"
    rename on_error {}
    # A -replace from inside keeps the running code; the counter is still the library's.
    puts "replace inside: [ptest_eval "lib $name -replace -nocomplain"] [ptest_counter] [ptest_counter]"
    alias pc ptest_counter
    puts "alias: [pc] [ptest_eval pc]"
    puts "after return: [lib $name -unload] [lib $name -loaded] [catch {pc}] [catch {ptest_counter}]"
}
