// The CRC-32 of IEEE 802.3 (the one zlib and ZIP use): reflected polynomial 0xEDB88320, register
// preset to 0xFFFFFFFF, result inverted.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t CRC32_PRESET = 0xFFFFFFFFu;

// The register after n bytes, starting from register (not inverted: feed it back for the next
// block, invert it once at the end).
uint32_t crc32_update(uint32_t reg, const void* data, size_t n);
// The checksum of a NUL-terminated text; 0 for NULL.
uint32_t crc32_text(const char* text);
// The checksum of n bytes with the standard preset.
uint32_t crc32_bytes(const void* data, size_t n);
