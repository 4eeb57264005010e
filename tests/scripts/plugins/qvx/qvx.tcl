# qvx: the words' answers and messages; the stored bytes are checked by tests/plugins/qvx.
cd $env(MOXEL_TEST_TMP)
lib moxel_qvx
puts "info: [lrange [lib moxel_qvx -info] 0 1] [lib moxel_qvx -description]"
# Containers are kept quoted or in variables: the radix pass rewrites 0x... inside bare and braced words.
set plain [qvx encode {puts "run: [expr 6*7]"}]
set locked [qvx encode {set answer locked} -password Pw1]
puts "decode: <[qvx decode $plain]> <[qvx decode $locked -PassWord Pw1]>"
qvx run $plain
puts "run code: [catch {qvx run [qvx encode {error boom}]} m] <$m> [qvx run $locked -password Pw1]"
puts "no password: [catch {qvx decode $locked} m] <$m>"
puts "quiet: [catch {qvx decode $locked -nocomplain} m] <$m> [catch {qvx run $locked -nocomplain} m]"
puts "wrong password: [catch {qvx decode $locked -password Qx9} m] <$m>"
puts "empty text: [string length [qvx decode [qvx encode {}]]] <[qvx run [qvx encode {}]]>"
puts "empty: [catch {qvx decode {}} m] <$m> [catch {qvx run {}} m] <$m>"
puts "not a container: [catch {qvx decode "QUJDREVGR0hJSktMTU5PUFFSU1RVVg=="} m] <$m> [catch {qvx run "QUJDRA=="} m] <$m>"
puts "writefile: [qvx writefile a.qvx abc] [file size a.qvx] [qvx writefile b.qvx abc -64 -y] [file size b.qvx]"
set f [open b.qvx]; set b [read $f]; close $f
puts "from file: [qvx decode $b]"
puts "open fails: [catch {qvx writefile no/such/dir/a.qvx abc} m]"
puts "syntax: [catch {qvx encode} m]"
puts "unknown: [catch {qvx Encode x} m] [qvx debug anything -run]"
