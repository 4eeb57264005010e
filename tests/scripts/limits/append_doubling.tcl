set a x; catch {while 1 {append a $a}} ; puts [string length $a]
