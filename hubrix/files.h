// Routines of the file exports that other files of the library use.
#pragma once

#include <cstdint>
#include <string>

#include "hubrix/hubrix145.h"

namespace hubrix {

// Free bytes available to the caller on drive letter (A-Z, any case) or drive number 1..26;
// -1 when it is no drive letter, 0 when the query fails.
double drive_free_bytes(int drive);
// Creates a new empty file of a fresh random name in folder (NULL: the temporary folder), mode
// 0600, and answers its path; "" when none could be made.
std::string create_temp_file(const char* folder, const char* extension, int32_t length, int32_t char_class);
// The file's bytes (at most max when 0 < max); error 0 done, 1 empty name, 2 not found, 3 cannot
// be opened or read, 4 no memory. An empty file gives "" with error 0.
std::string read_file_bytes(const char* name, int32_t max, int16_t* error);

}  // namespace hubrix
