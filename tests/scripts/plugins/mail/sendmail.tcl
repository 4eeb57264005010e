# sendmail's identity and the results that need no server: argument errors and a Bcc-only message.
lib moxel_mail
puts "info: [lrange [lib moxel_mail -info] 0 1]"
puts "description: [lib moxel_mail -description]"
puts "commands: [lib moxel_mail -commands]"
puts "too few words: [catch {sendmail 127.0.0.1 a@x.test} m]"
puts "-p without -u: [catch {sendmail 127.0.0.1 a@x.test b@x.test -p pw} m] <$m>"
puts "negative port: [catch {sendmail 127.0.0.1 a@x.test b@x.test -port -25} m] <$m>"
puts "port too large: [catch {sendmail 127.0.0.1 a@x.test b@x.test -port 65536} m] <$m>"
puts "failing subst: [catch {sendmail 127.0.0.1 a@x.test b@x.test -body {$no_such_variable}} m]"
puts "Bcc only: [catch {sendmail 127.0.0.1 a@x.test {} -bcc c@x.test} m] <$m>"
puts "no sender: [catch {sendmail 127.0.0.1 {} b@x.test} m] <$m>"
