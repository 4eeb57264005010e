# db: the words' answers and messages; the file bytes are checked by tests/plugins/db.
cd $env(MOXEL_TEST_TMP)
lib moxel_db
puts "info: [lrange [lib moxel_db -info] 0 1] [lib moxel_db -description]"
set h [db create t.db {{name 10} {age 3} {{} 2}} {two words} -y]
puts "shape: [db fieldcount $h] [db fieldsize $h 1] [db fieldname $h 1] [db fieldname $h 2] [db count $h] [db is_db $h]"
puts "out of range: <[db fieldsize $h 3]> <[db fieldname $h -1]> <[db field $h 99]>"
puts "store: [db set $h 0 Smith] [db set $h 1 42] [db put $h 1] [db set $h 0 x] [db get $h 1] [db field $h 0] [db count $h]"
puts "cut: [db set $h 1 abcdef] [db field $h 1] [db set $h 9 x]"
set v {from var}
puts "var: [db set $h 0 v -var] [db field $h 0]"
puts "no var: [catch {db set $h 0 nosuch -var}]"
puts "gap: [db put $h 5] [db count $h] [db put $h 2] [db count $h] [db get $h 4] <[db field $h 0]> [db get $h 6]"
puts "time: [string length [db time $h]] [llength [db time $h]]"
set l [db info $h -list]
puts "list: [lrange $l 0 2] [lrange $l 5 end]"
puts "close: [db close $h] [catch {db close $h}] [db close $h -nocomplain]"
puts "exists: [catch {db create t.db {{name 10}}} m] $m [db error]"
puts "comment not -y: [set h [db create t.db {{name 10}} -y]] <[lindex [db info $h -list] end]> [db close $h]"
puts "bad sizes: [catch {db create u.db {{name 0}}}] [catch {db create u.db {name}}] [catch {db create {} {{a 1}}} m] $m"
puts "missing: [catch {db open missing.db} m] $m [db error]"
set h [db open t.db ro]
puts "ro: [db set $h 0 zz] [db put $h 1] [db count $h] [db is_db $h]"
puts "numbers: [catch {db get $h 0}] [catch {db put $h 0}] [catch {db field $h -1}] [catch {db set $h -1 a}]"
puts "handles: [catch {db get 99 1}] [catch {db put 99 1}] [catch {db count 99}] [catch {db set 0 0 a}]"
puts "errors: [db error 99] [db error 19] [db error 0] [db error -1]"
puts "unknown: [catch {db bogus} m] $m [catch {db get $h} m] $m [catch {db}]"
db close $h
