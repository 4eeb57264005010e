# Struct failures: each gives code 1 and leaves nothing half made.
puts "size too small: [catch {struct s 2 {a 4}}] [is_set s]"
puts "zero length: [catch {struct s {a 0}}] [is_set s]"
puts "no length: [catch {struct s {a}}]"
set q [chr 34]
puts "a quote in a field: [catch {struct s "a${q}b 4"}] [is_set s]"
puts "too big in sum: [catch {struct s {a 2147483647 b 2}}] [is_set s]"
puts "too big alone: [catch {struct s {a 99999999999}}] [is_set s]"
set s.b taken
puts "member name in use: [catch {struct s {a 4 b 4}}] [is_set s] [is_set s.a]"
unset s.b
puts "twice the same field: [catch {struct s {a 4 a 4}}] [is_set s] [is_set s.a]"
struct s {a 4}
puts "again: [catch {struct s {b 4}}] <[struct elements s]>"
puts "unknown member: [catch {-> s.z}] [catch {=> s.z x}]"
puts "no dot: [catch {-> s}] [catch {=> s x}]"
puts "bad length: [catch {=> s.a x 0}]"
puts "not a struct: [catch {-> nosuch.a}] [catch {=> nosuch.a x}]"
puts "copy: [catch {struct copy nosuch s}] [catch {struct copy s 0}]"
struct t {a 8}
puts "copy sizes: [catch {struct copy s t}]"
puts "clear: [catch {struct clear nosuch}]"
puts "unset: [catch {struct unset nosuch}]"
puts "new: [catch {new nosuch u}] [catch {new s t}]"
puts "unset member: [catch {unset s.a}] [is_set s.a]"
