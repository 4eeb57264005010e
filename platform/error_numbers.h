// Windows error numbers for errno values, and their texts (from strerror).
#pragma once

#include <cstdint>

enum : uint32_t {
    WIN_ERROR_SUCCESS = 0,
    WIN_ERROR_FILE_NOT_FOUND = 2,
    WIN_ERROR_PATH_NOT_FOUND = 3,
    WIN_ERROR_ACCESS_DENIED = 5,
    WIN_ERROR_INVALID_HANDLE = 6,
    WIN_ERROR_NOT_ENOUGH_MEMORY = 8,
    WIN_ERROR_INVALID_PARAMETER = 87,
    WIN_ERROR_BUFFER_OVERFLOW = 111,
    WIN_ERROR_INSUFFICIENT_BUFFER = 122,
    WIN_ERROR_ALREADY_EXISTS = 183,
    WIN_ERROR_NO_TOKEN = 1008,
    WIN_ERROR_INTERNET_EXTENDED_ERROR = 12003,
};

// 0 for errno 0; an errno without a counterpart gives ERROR_GEN_FAILURE (31).
uint32_t win_error_from_errno(int err);
// The errno a Windows error number stands for; 0 when it has none.
int errno_from_win_error(uint32_t code);
// Text of a Windows error number (strerror of its errno); NULL when the number has no text.
const char* win_error_text(uint32_t code);

// The last error, as GetLastError would give it: the number stored by set_last_error while errno
// has not changed since, else errno mapped.
uint32_t get_last_error();
void set_last_error(uint32_t code);
