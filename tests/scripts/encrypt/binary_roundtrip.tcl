# A binary value keeps all of its bytes through encrypt, decrypt and the variables between them.
binary fromhex 410002030405 b
set e [encrypt b pw -var]
set d [decrypt $e pw]
puts "[binary length d] [binary tohex d -var]"
puts [string equal [encrypt d pw -var] $e]
puts [string equal [encrypt $d pw] $e]
puts [string equal [encrypt $b pw] $e]
# A copy made with set is binary too, also inside a procedure.
set c $d
puts "[binary length c] [binary tohex c -var]"
proc back {code} { set v [decrypt $code pw]; return [binary tohex v -var] }
puts [back $e]
# Plain texts stay texts.
set p [decrypt [encrypt hello pw] pw]
puts "$p [binary length p]"
