// One member of a new archive: the source file read whole, deflated here and, with a password,
// encrypted with the traditional PKWARE scheme, then handed to minizip raw.
#pragma once

#include <minizip/zip.h>

#include <cstdint>
#include <string>

// Codes of a failed add (zip.cpp's message table words them).
constexpr uint32_t kZipOpenFailed = 0x200, kZipNoMemory = 0x300, kZipWriteFailed = 0x400, kZipReadFailed = 0x800;
constexpr uint32_t kZipFaultyArguments = 0x10000;

// Adds the file at path under the inner name; 0 or one of the codes above.
uint32_t zip_add_file(zipFile archive, const std::string& inner, const std::string& path, const std::string& password);
