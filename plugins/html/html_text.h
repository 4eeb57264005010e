// The text work of the html command, free of the interpreter.
#pragma once

#include <string>

// The text before the first blank line ("\r\n\r\n"); false when there is none.
bool html_header(const std::string& text, std::string* header);
// The value of the header line whose name is field (a trailing ":" or not), compared without
// case, at the start of a line of the header; "" when there is none.
std::string html_header_field(const std::string& text, const std::string& field);
// Tags dropped ("<" to the next ">"); *empty is set when nothing else is left. Then each entity
// of the table is replaced once: a replacement is never read again.
std::string html_strip(const std::string& text, bool* empty);
// URL escapes undone: "%" and two hexadecimal digits become the byte, "+" a blank; with
// block_low_bytes a decoded byte below 32 becomes a blank. A "%" with fewer than two characters
// after it is dropped; one before a pair that is no hexadecimal number, or before "00", stays as
// it is, so the text is never cut.
std::string html_unescape(const std::string& text, bool block_low_bytes);
// The first tag of text: *before the text before its "<", *rest the text after it; false when the
// text has no "<".
bool html_chomp_tag(const std::string& text, bool brackets, std::string* tag, std::string* before, std::string* rest);
