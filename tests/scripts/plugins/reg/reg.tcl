# reg: identity, round trips of every value type through the registry store, and the failures.
setenv MOXEL_REGISTRY $env(MOXEL_TEST_TMP)/registry
lib moxel_reg
puts "info: [lrange [lib moxel_reg -info] 0 1]"
puts "description: [lib moxel_reg -description]"
puts "commands: [lib moxel_reg -commands]"
set k {HKEY_CURRENT_USER\Software\\Moxel}
puts "sz: [reg set $k path {C:\dir\sub}] [reg get $k path] [string length [reg get $k path]] [reg type $k path]"
puts "expand: [reg set $k ex {%HOME%\Moxel} -expand] [reg get $k ex] [reg type $k ex]"
puts "empty sz: [reg set $k nothing {}] <[reg get $k nothing]>"
puts "dword: [reg set $k d 4294967295 -dword] [reg get $k d] [reg type $k d]"
puts "dword negative: [reg set $k n -1 -dword] [reg get $k n]"
puts "dword overflow: [catch {reg set $k big 4294967296 -dword}]"
puts "qword: [reg set $k big 4294967296 -qword] [reg get $k big] [reg type $k big]"
puts "qword negative: [reg set $k qn -9223372036854775807 -qword] [reg get $k qn]"
set cr [format %c 13]
set lf [format %c 10]
set two a$cr${lf}b$cr$lf
proc show {t} {return [string map [list $::cr <CR> $::lf <LF>] $t]}
puts "lf lines: [reg set $k m2 a${lf}b] [reg set $k m2 a${lf}b -multiline] [show [reg get $k m2]]"
puts "multiline: [reg set $k m $two -multiline] [show [reg get $k m]] [reg type $k m]"
puts "list: [reg set $k l {one {two words} three} -list] [reg get $k l -list] [llength [reg get $k l -list]]"
puts "list as lines: [show [reg get $k l]]"
set bytes [format %c%c%c%c 0 255 10 65]
puts "binary: [reg set $k bin -binary bytes] [reg type $k bin]"
set back old
puts "binary get: [reg get $k bin -binary back] [string length $back] [string equal $back $bytes]"
set none {}
puts "binary empty var: [reg set $k bin2 -binary none]"
puts "lower-case hive: [reg set {hkey_current_user\Software\\Moxel} lc 1] [registry get $k lc]"
puts "HKLM: [catch {reg get {HKLM\Software} x}]"
puts "no backslash: [catch {reg get HKEY_CURRENT_USER x}]"
# A failed get or type fails with a code and leaves no earlier result behind.
set r keep
puts "missing get: [catch {set r [reg get $k nosuch]}] <$r>"
puts "missing type: [catch {reg type $k nosuch}]"
puts "missing key: [catch {reg get {HKEY_CURRENT_USER\No\\Such} v}]"
puts "unknown subcommand: [catch {reg frob $k}]"
puts "get too few: [catch {reg get $k}]"
puts "syntax: [catch {reg get}]"
puts "del value: [reg del $k lc] [catch {reg get $k lc}]"
puts "del missing value: [reg del $k lc]"
puts "del key with values: [reg set {HKEY_CURRENT_USER\Software\\Moxel\\Sub} v 1] [reg delete {HKEY_CURRENT_USER\Software\\Moxel\\Sub}]"
puts "del missing key: [catch {reg del {HKEY_CURRENT_USER\Software\\Moxel\\Sub}}]"
