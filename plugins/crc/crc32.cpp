// crc32.cpp -- the IEEE 802.3 CRC-32.
#include "plugins/crc/crc32.h"

#include <array>
#include <cstring>

namespace {

// Computes a CRC-32 byte by byte from a table built at compile time; crc32_text and crc32_bytes
// preset and invert the register around crc32_update, which does neither.
constexpr std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = make_table();

}  // namespace

uint32_t crc32_update(uint32_t reg, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The register's low byte xored with the input byte picks the entry that stands for eight
    // single-bit steps.
    for (size_t i = 0; i < n; ++i) reg = (reg >> 8) ^ kTable[(reg ^ p[i]) & 0xFFu];
    return reg;
}

uint32_t crc32_text(const char* text) {
    if (!text) return 0;
    return ~crc32_update(CRC32_PRESET, text, strlen(text));
}

uint32_t crc32_bytes(const void* data, size_t n) { return ~crc32_update(CRC32_PRESET, data, n); }
