// Libraries loaded at run time (the plug-ins): open, look up an export, close.
#pragma once

#include <cstddef>

struct dynlib_handle;

// Opens the library at path (a file name without a folder is looked for by the system's search),
// binding every symbol now and keeping the library's symbols to itself. NULL on failure;
// dynlib_error then says why.
dynlib_handle* dynlib_open(const char* path);
// The address of an export, or NULL.
void* dynlib_symbol(dynlib_handle* lib, const char* name);
// 0 when closed.
int dynlib_close(dynlib_handle* lib);
// The load address of the program or library that holds address (NULL when none does).
const void* dynlib_base_of(const void* address);
// The text of the latest failure ("" when none).
const char* dynlib_error();
// The file extension of loadable libraries here (".so").
const char* dynlib_extension();
