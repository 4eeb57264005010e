# A library named with a folder: slashes, or backslashes doubled as the escapes of the name are
# undone, separate the folders; the module name is the file name alone.
set dir $env(MOXEL_TEST_TMP)/lib_paths
file mkdir $dir
set plugins [file dirname [info nameofexecutable]]/plugins
copyfile $plugins/moxel_json.so $dir/moxel_json.so -y
set back [string map {/ \\\\} $dir]
foreach form [list "$back\\\\moxel_json.dll" "$back\\\\moxel_json" "$dir/moxel_json.so"] {
    set n [lib $form]
    puts "[expr {$n > 0}] [lib -modules] [lib moxel_json -loaded]"
    lib $form -unload
}
puts "missing: [catch {lib "$back\\\\no_such.dll" -nocomplain}] [lib -modules]"
file delete $dir/moxel_json.so
rmdir $dir
