# Positions are 1-based, 0 when nothing is found; start positions count the answer from there.
puts "instr [instr abcabc c] [instr abcabc c 4] [instr abcabc C 1 -nocase] [instr abcabc C] [instr abc c 9] [instr abc {}]"
puts "instr start [instr abcabc a 0] [instr abcabc a -5] [instr abcabc b 2 5]"
puts "strchr [strchr hello lo] [strchr hello L] [strchr hello L -NOCASE] [strchr hello {}]"
puts "strstr [strstr abcabc bc] [strstr abcabc BC -nocase] [strstr abcabc] [strstr abc x]"
puts "rinstr [rinstr abcabc bc] [strstrr abcabc bc] [rinstr abcabc BC -Nocase] [rinstr ab abc]"
set hay "one two one"
set needle one
puts "var [strstr hay needle -var] [rinstr hay needle -var]"
set arr(x) 1
puts "other type [strstr arr needle -var]"
puts "charcount [charcount banana an] [charcount BANANA an] [charcount BANANA an -nocase] [charcount {a\\\\b} \\\\]"
puts "index [index abc 0][index abc 2] <[index abc 5]> <[index abc 3]> [index abc -4]"
set word xyz
puts "index var [index word 1 -var] [index nosuch 2 -var] [index word 1]"
puts "lastchar [lastchar hello] <[lastchar {}]>"
puts "sc [sc abc abd] [sc abc abc] [sc ab abc] [sc abc ab] [sc ABC abc -nocase] [sc {} {}]"
sc abc abd -verbose
sc abcdefghijklmnop abcxyz -verbose -expand
sc abc abc -verbose
sc abcdef abc -verbose
sc ab abcde -verbose
