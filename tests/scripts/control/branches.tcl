# if chains, switch forms and on.
if 0 {puts a} elseif 1 {puts "elseif taken"} else {puts c}
if 0 {puts a} else {puts "else taken"}
foreach w {apple banana kiwi} {
    switch -glob $w {
        a* {puts "glob a: $w"}
        *an* {puts "glob an: $w"}
        default {puts "default: $this"}
    }
}
switch 1.0 {1.00 {puts "1.0 matches 1.00"}}
switch 007 {7 {puts "007 matches 7"}}
switch x {x - y {puts "x falls through to y"}}
switch -glob -- bx a* {puts a} b* {puts "separate words: b*"}
on 2 {puts one} {puts "on two"} -default {puts dflt}
on 9 {puts one} -default {puts "on default"}
