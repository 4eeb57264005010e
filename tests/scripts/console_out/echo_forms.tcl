echo hello -nonewline
puts ""
echo -nonewline
puts [echo A -hex]
set v "from a variable"
puts [echo v -var]
echo missing -var
puts [echo "two words" -unknown]
newline -3
puts end
newline
puts [flush]
puts [flush stderr]
puts [flush 0]
puts [flush 42]
