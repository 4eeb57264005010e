// The data BMP reader and writer of the bmp plug-in (bmp_format.cpp compiled in with the header
// library's scrambler). The input as a file: extraction takes exactly the bytes the header names,
// inside the file, and the header values and info numbers come from its first 54 bytes. The input
// as data: the BMP built of it (plain or scrambled) has the size and header its length gives, and
// extracts back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/bmp/bmp_format.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void read_file(const unsigned char* bytes, size_t size) {
    std::string data;
    if (bmp_extract_data(bytes, size, data)) {
        check(size > 54 && bytes[0] == 'B' && bytes[1] == 'M');
        uint32_t offset = le32(bytes + 10), n = le32(bytes + 34);
        check(data.size() == n && offset > 54 && uint64_t{offset} + n <= size);
        if (le32(bytes + 30) != BMP_SCRAMBLED) check(memcmp(data.data(), bytes + offset, n) == 0);
    }
    bmp_metrics m;
    if (!bmp_info_memory(bytes, size, m)) {
        check(size < 54);
        return;
    }
    check(static_cast<uint32_t>(m.width) == le32(bytes + 18) && static_cast<uint32_t>(m.height) == le32(bytes + 22));
    check(static_cast<uint32_t>(m.image_size) == le32(bytes + 34) && m.data_offset == le32(bytes + 10));
    check(m.bpp == (bytes[28] | bytes[29] << 8));
    // Eight numbers, the last the slack however wide the header's values make it.
    std::string text = bmp_info_text(m, static_cast<int64_t>(size));
    size_t blanks = 0;
    for (char c : text) {
        if (c == ' ') ++blanks;
        else check((c >= '0' && c <= '9') || c == '-');
    }
    check(blanks == 7 && text.back() != ' ' && text.back() != '-');
}

// The first byte picks scrambling and the colours; the rest is the data.
void round_trip(const unsigned char* bytes, size_t size) {
    if (size < 2) return;
    bool scrambled = bytes[0] & 1;
    uint32_t one = bytes[0] * 0x010203u, zero = bytes[0] * 0x030201u;
    const unsigned char* data = bytes + 1;
    size_t length = size - 1;
    std::vector<unsigned char> file = bmp_build(data, length, one, zero, scrambled);
    check(!file.empty());
    bmp_metrics m;
    check(bmp_info_memory(file.data(), file.size(), m));
    check(m.width > 0 && m.width % 32 == 0 && m.height > 0 && m.bpp == 1 && m.data_offset == 62);
    check(static_cast<size_t>(m.image_size) == length);
    uint64_t area = static_cast<uint64_t>(m.width) * static_cast<uint64_t>(m.height) / 8;
    check(file.size() == area + 62 && area >= length && le32(file.data() + 2) == file.size());
    // No whole row more than the data needs.
    check(area - length < static_cast<uint64_t>(m.width) / 8);
    check(le32(file.data() + 30) == (scrambled ? BMP_SCRAMBLED : 0u));
    check(le32(file.data() + 54) == (zero & 0xffffff) &&
          le32(file.data() + 58) == (one & 0xffffff));
    std::string back;
    check(bmp_extract_data(file.data(), file.size(), back));
    check(back.size() == length && memcmp(back.data(), data, length) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    read_file(data, size);
    round_trip(data, size);
    return 0;
}
