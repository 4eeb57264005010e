# Process-wide stores: appending, taking the text once, the unnamed store, options and failures.
puts "no stores: <[store get]> [catch {store get b}] length [store length] exists [store exists]"
store add a hello
store add a world
puts "length [store length a] exists [store exists a]"
puts "get [store get a] then exists [store exists a]"
store add hello
puts "list <[store list]>"
puts "unnamed [store get]"
store add a x
puts "missing with others: [catch {store get b}]"
puts "length of missing: [catch {store length b}]"
store add a 0123456789
puts "peek <[store peek a]> length [store length a]"
store add small x -size 10
store add "my store" z
puts "list <[store list]>"
puts "clear [store clear] exists [store exists a]"
store add zz
store get -var v
puts "into v: $v"
proc keep {} { store add inproc kept }
keep
puts "outlives its procedure: [store get inproc]"

# A variable that cannot take the text leaves the store as it was.
store add a precious
set d [dict create k v]
puts "into a dictionary: [catch {store get a -var d}] still there: [store exists a]"
const C 1
puts "into a constant: [catch {store get a -var C}] still there: [store exists a]"
store get a -var arr(1)
puts "into an element: $arr(1), gone: [store exists a]"
puts "syntax: [catch {store frob}] [catch {store add a b c}]"

# Past a full block, length and peek count only what was added since; get has it all.
store add big [string repeat x 1030] -size 10
store add big yz
puts "block length [store length big] peek [store peek big] whole [string length [store get big]]"
