// The configuration reader (one key of one section of an INI-style file, as a value or a yes/no
// setting) and the $-macro expander (dates, times, environment, program name) of the prompt.
#pragma once

#include <cstdint>
#include <ctime>

// The value text in a static buffer (up to 255 characters, overwritten by the next call), or NULL
// when an argument is NULL or empty, the file is missing or unreadable, or the key is not in the
// section. Section and key names compare ignoring case.
char* ini_read_value(const char* file, const char* section, const char* key);
// 1 when the key exists with a non-empty value, else 0. *setting gets 1 for "yes", "true" or "1"
// (any case, after ";", blanks, tabs and double quotes are cut from both ends), else 0; always 0
// when the answer is 0.
int ini_read_bool(const char* file, const char* section, const char* key, int32_t* setting);

// Expands the $-macros of a heap text in place (*text may be replaced by a new block). Nothing
// happens for a NULL address, record or text, or an empty text.
void expand_macros(char** text, const struct tm* record);
// expand_macros with the local time of the moment.
void expand_macros_now(char** text);
