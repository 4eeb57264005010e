#define GREETING "hello"
puts GREETING
puts [+ 0x10 0]
