# json_to_list: the rewriter's shape, its mends, the -var and output-variable forms, its failures.
option escape off
lib moxel_json
puts "info: [lrange [lib moxel_json -info] 0 1]"
puts "description: [lib moxel_json -description]"
puts "commands: [lib moxel_json -commands]"
# JSON texts are written with ' for a double quote, ~ for a backslash and <* *> for a comment (the
# script's own preprocessor would take the comment out of the script itself).
proc j {text} {
    set slash [format %c 47]
    return [string map [list ' [format %c 34] ~ [format %c 92] <* $slash* *> *$slash] $text]
}

foreach text {
    {{'a':1,'b':2}}
    {{'k': ,'m':2}}
    {[1,2,3]}
    {<* c *> {'a' : 'x:y, z'}}
    {[{'n':'1','v':'a'},{'n':'2','v':'b'}]}
    {{'a':{'b':1,'c':2},'d':3}}
    {{'a':'it*>s','b':'<* kept *>'}}
    {{'a':'x~',y','b':1}}
    {{'a':'back~~','b':'c'}}
    {<* a 'lone quote *> {'a':1}}
    {{'a':1 *>,'b':2}}
} {
    puts "[j $text] -> [json_to_list [j $text]]"
}
set two_lines [j "{'a':'two[format %c 13][format %c 10]lines',[format %c 10]  'b':[format %c 9]true}"]
puts "line breaks: [json_to_list $two_lines]"

# The pairs are lists: a walk with the list commands.
foreach pair [lindex [json_to_list [j {{'name':'Fred Bloggs','age':42,'ok':true}}]] 0] {
    puts "  [lindex $pair 0] = [lindex $pair 1]"
}

set doc [j {{'q':5}}]
puts "-var: [json_to_list doc -var]"
json_to_list doc out -var
puts "into a variable: $out"
json_to_list [j {{'r':6}}] out2
puts "into a variable: $out2"
puts "missing variable: <[json_to_list nosuch -var]>"
puts "empty: [catch {json_to_list {}} m] <$m>"
puts "comments only: [catch {json_to_list [j { <* x *> }]} m] <$m>"
puts "no argument: [catch {json_to_list}]"
