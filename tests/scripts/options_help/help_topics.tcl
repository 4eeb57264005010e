help OPTION
help no such topic
find autoexec
find zzzznothing
find
