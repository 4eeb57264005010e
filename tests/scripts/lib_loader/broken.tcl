# Libraries that do not fit: a word without its export is refused and the rest stays; a library
# that does not take the 17 routines is undone, built-in words included.
puts "missing export: [lib moxel_pbroken] [lib moxel_pbroken -loaded] [defined pbroken_ok] [defined pbroken_missing]"
puts "unload: [lib moxel_pbroken -unload]"
puts "wrong routines: [catch {lib moxel_pbroken16} m] [lib moxel_pbroken16 -loaded] [defined pbroken_ok]"
puts "and again: [catch {lib moxel_pbroken16 -nocomplain} m] [lib -modules]"
set ::errorMsg ""
catch {lib moxel_pbroken16}
puts "errorMsg: $::errorMsg"
