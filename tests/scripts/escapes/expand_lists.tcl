# {*} splits its word with the main list reader.
puts {*}{{a b}}
puts {*}{-nonewline {x y}}
puts ""
puts {*}{"quoted
line"}
