# wrap: hard breaks, indents and word wrapping. A full line followed by a blank still breaks at
# its own last blank: the check comes before each character.
puts [wrap abcdefgh 3]
puts [wrap abcdefgh 3 -indent 1]
puts [wrap abcdefgh 3 |]
puts [wrap {the quick brown fox jumps over the lazy dog} 10 -wordwrap]
puts [wrap {the quick brown fox} 10 -wordwrap -indent 2]
