// The JSON-to-list converter: a character-level rewriter, not a parser. It keeps the double
// quotes of strings and the brackets and braces of the input as characters of the list words and
// only turns each `key:` into an opening list brace and each comma into a closing one, so
// {"a":1,"b":2} becomes {{"a" 1} {"b" 2}}. Callers pick fields out of that exact shape.
// Compiled into every plug-in that reads JSON.
#pragma once

#include <cstddef>

// With out NULL, the counting pass: *needed gets the bytes the text needs, its terminator
// included (0 when the input yields nothing). With out given, the writing pass into out_size
// bytes: it never writes past them and always terminates the text (a text cut short by a small
// buffer stays cut). Returns out; NULL when out and needed are both NULL. A NULL json touches
// nothing and returns out.
char* json_to_list_text(const char* json, char* out, size_t out_size, size_t* needed);
