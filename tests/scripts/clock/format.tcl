# clock format: strftime with the extra tokens (the zone is UTC).
puts [clock format 0]
puts [clock format 0 -format "%D.%N.%Y %o"]
puts [clock format 1589716800 -FORMAT {%Y-%m-%dT%H:%M:%S %a %A %b %B %j %U %W %w %y %p %I %Z %z}]
puts [clock format 1589716800 -format {%c|%x|%X}]
puts "ordinals: [clock format 86400 -format %o] [clock format 172800 -format %O] [clock format 864000 -format %o] [clock format 1814400 -format %o] [clock format 1728000 -format %o]"
# "%%" is a percent sign; directives it does not know stay as written.
puts [clock format 0 -format {100%% %%o %%D %Q %e %s %}]
puts [clock format abc -format %Y]
puts [clock format 4102444800 -format %Y-%m-%d]
puts [clock scan [clock format 1589716800 -format {%d %b %Y %H:%M:%S}]]
puts [catch {clock format -1}]
puts [catch {clock format 0 -format}]
puts [catch {clock format 0 %Y -format}]
puts [catch {clock format 0 -format %Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y}]
puts [string length [clock format 0 -format %Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y123]]
