# A sourced file sees its own argument list; the caller's comes back afterwards.
set r [source helper.src alpha {b c}]
puts "back: argc=$argc argv(0)=$argv(0) argv(1)=$argv(1) r=$r from_helper=$from_helper"
