# The string subcommands and the text commands beside them.
puts [string TOUPPER abc]
set v MiXeD
puts "[string tolower -var v] $v"
puts "[string toupper v -var] $v"
puts "[string tolower v -var] $v"
puts "<[string trim {  ab  }]> <[string trimright {ab  }]>"
puts "[string totitle {  hELLO wORLD}]|[string initcaps {o'neil-smith 2nd}]"
puts "[string repeat abc 3] [string repeat x 3 ,] <[string repeat x 0]>"
puts "[string reverse abc] [string length hello] [string isempty {}] [string equal a a]"
puts "[string index abc 2] [string range abcdef 1 3] [string range abcdef 1 end] [string range abcdef 1 end-2]"
puts "[string replace aaa a bb] [string replace aaa a bb -glob]"
set lines "one
two
three"
puts "toarray: [string toarray $lines rows] $rows(0) $rows(2)"
puts "is_alpha: [string is_alpha {}] [is_alpha {}] [is_digit 123] [is_xdigit 0x1] [is_space { }]"
puts "trim: [trim xxhixx x]"
set p prefix_body
puts "trimprefix: [trimprefix p prefix_] $p"
puts "trimsuffix: [trimsuffix p dy] $p"
puts "trunc: [trunc 3.14159 2] [trunc 3.14159 0]"
puts "match: [match a*c abc] [match -nocase A*C abc] [string match a?c abd]"
set b banana
puts "replacechar: [replacechar b a {}] $b"
puts "slice: [slice abcdef 2 4]|[slice {a b  cdef} 4 7]"
string to_wchar abc w
puts "wchar: [wchar_length w] [wchar_to_string w]"
puts "len: [len hello]"
