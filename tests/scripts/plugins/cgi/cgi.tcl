# cgi: identity, and answers without a request.
lib moxel_cgi
puts "info: [lrange [lib moxel_cgi -info] 0 1]"
puts "description: [lib moxel_cgi -description]"
puts "commands: [lib moxel_cgi -commands]"
setenv QUERY_STRING "a=1&b=%20x&c"
puts "arg: <[cgi arg b]> <[cgi arg c]> <[cgi argfound d]> <[urldecode [cgi arg b]]>"
setenv CONTENT_TYPE "multipart/form-data; boundary=x"
puts "no CONTENT_LENGTH: [cgi get]"
