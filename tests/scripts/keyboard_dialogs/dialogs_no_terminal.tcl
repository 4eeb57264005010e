# Without a terminal the dialogs neither wait nor fail: each takes its cancel answer (said on
# standard error), and the key words answer Esc at the end of input.
puts "inputbox '[inputbox {Name:} Greeting guest]'"
puts "msgbox ok [msgbox {All done}]"
puts "msgbox okcancel [msgbox {Go on?} - 1]"
puts "msgbox yesno [msgbox {Go on?} Ask 4]"
puts "msgbox yesno no default [msgbox {Go on?} Ask 260]"
puts "msgbox empty [msgbox {}]"
puts "open '[get_fileopen *.txt]'"
puts "save '[get_filesave *.txt - - - report.txt]'"
puts "save '[get_filesave]'"
puts "folder '[get_folder -initdir /]'"
puts "waitkey [waitkey]"
puts "inkey [inkey]"
set r [input 5 hello -var k]
puts "input '$r' $k"
doevents 3 -sleep
set c [catch {inputbox -wide}]
puts "bad option $c"
puts $::errorMsg
