# bmp: the words' answers and messages; the files themselves are checked by tests/plugins/bmp.
cd $env(MOXEL_TEST_TMP)
lib moxel_bmp
puts "info: [lrange [lib moxel_bmp -info] 0 1] [lib moxel_bmp -description]"
puts "write: [bmp write f.bmp abc] [bmp info f.bmp]"
puts "length: [bmp write g.bmp abcdef -length 2] [bmp info g.bmp] [bmp write h.bmp abc -length 9] [bmp info h.bmp]"
set v old
puts "exists: [catch {bmp read f.bmp v} m] $v"
puts "nocomplain: [bmp read f.bmp v -nocomplain] <$v>"
puts "scrambled: [bmp write e.bmp abc -encrypt] [bmp read e.bmp w] <$w>"
puts "insufficient: [catch {bmp write f.bmp -5} m]"
puts "no file name: [catch {bmp write {} abc} m]"
puts "no text: [catch {bmp write f.bmp {}} m]"
puts "no such variable: [bmp write f.bmp nosuch -var]"
puts "read: [catch {bmp read f.bmp} m] <$m> [catch {bmp read none.bmp x} m] <$m>"
puts "unknown: [catch {bmp draw f.bmp} m] <$m> [catch {bmp info} m] <$m>"
puts "syntax: [catch {bmp} m]"
puts "graph of nothing: [catch {bmp graph -var nosuch} m]"
