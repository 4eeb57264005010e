// The INI plug-in's reading and writing of keys in files: its own line scanner (ini_text.h) for
// reads, the profile writer (platform/private_profile.h) for writes.
#pragma once

#include <string>
#include <vector>

#include "plugins/ini/ini_text.h"

// The whole file, opened for binary reading; an open that fails for a passing reason (busy,
// interrupted) is tried again up to 500 times, 100 ms apart. False when it is missing or
// unreadable.
bool ini_read_file(const char* file, std::string* text);

// The value as a new heap text (malloc), or NULL when any argument is empty, no file matches or
// the key is missing.
char* ini_read_value_alloc(const char* file, const char* section, const char* key);

// 1 written, 0 not: 0 when the file or section is empty, the key holds "=", a name or the value
// holds a line break (it would make lines of its own), the section name holds "]", or the file
// cannot be written. An empty value deletes the key; an empty key the whole section.
int ini_write_value(const char* file, const char* section, const char* key, const char* value);

// The keys prefix, prefix1, ... up to prefix followed by maximum - 1, read from one reading of
// the file: the non-empty values are appended to array; the number appended (0 for a maximum
// below 1).
int ini_read_array(const char* file, const char* prefix, std::vector<std::string>* array, int maximum,
                   const char* section);
// Element i under the key prefix followed by i + 1, all in one rewrite of the file; the number
// written.
int ini_write_array(const char* file, const char* prefix, const std::vector<std::string>& array,
                    const char* section);
