# Binary values live in variables; their size counts the bytes.
puts [binary set v {a\\b\x41c}]
puts [binary length v]
puts [binary tohex v -var]
binary set z {\x0041}
puts [binary length z]
puts [binary tohex z -var]
puts [binary fromhex 410042 h]
puts [binary base64 h -var]
puts [binary base64 QQBC -decode d]
puts [binary tohex d -var]
puts [md5 d -var]
puts [binary base64 abc -decode]
