# Sounds: a Base64 WAV held in a variable, files that are or are not sounds, and the tone.
set snd UklGRigAAABXQVZFZm10IBAAAAABAAEAQB8AAEAfAAABAAgAZGF0YQQAAACAgICA
puts "play var: [play_wav x -var snd]"
puts "stop: [stop_wav]"
set f [open $env(MOXEL_TEST_TMP)/not.wav w]
puts $f "RIFF but not a sound"
close $f
puts "play text file: [play_wav $env(MOXEL_TEST_TMP)/not.wav]"
puts "play missing file: [play_wav $env(MOXEL_TEST_TMP)/missing.wav -loop]"
set ::errorMsg {}
set junk {%%%}
puts "code: [catch {play_wav x -var junk}] [string trimright $::errorMsg "\r\n"]"
array set arr {a 1}
puts "code: [catch {play_wav x -var arr}] [string trimright $::errorMsg "\r\n"]"
puts "code: [catch {play_wav x -var nosuch}] [string trimright $::errorMsg "\r\n"]"
puts "beep: '[beep - 1]'"
puts "beep: '[beep 440 0]'"
