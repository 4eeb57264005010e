/*
 * Lays data out as the pixel area of a 1-bit bitmap behind a 62-byte header, and reads it back.
 * bmp_build stores the true data length in the image size field, because the pixel area can be
 * larger; bmp_extract_data depends on that field to cut the filling off. The compression field set
 * to BMP_SCRAMBLED tells the reader to run scramble again. Values are put and fetched a byte at a
 * time, low byte first, so alignment and host byte order do not matter.
 */
#include "plugins/bmp/bmp_format.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib/digest.h"
#include "lib/random.h"

namespace {

void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char* p) {
    // The top byte is cast first: shifted as an int, 0x80 and above would run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t get16(const unsigned char* p) { return p[0] | (p[1] << 8); }

void put_colour(unsigned char* p, uint32_t rgb) {
    p[0] = static_cast<unsigned char>(rgb);        // blue
    p[1] = static_cast<unsigned char>(rgb >> 8);   // green
    p[2] = static_cast<unsigned char>(rgb >> 16);  // red
    p[3] = 0;
}

// The generator seeded from the length's decimal text, the stream run over the bytes.
void scramble(unsigned char* bytes, size_t n, size_t length) {
    char key[32];
    snprintf(key, sizeof key, "%li", static_cast<long>(length));
    // Building runs over the whole pixel area and reading over the stored bytes alone, so a byte's
    // key must depend on its position and the length, not on n.
    seed_rand(static_cast<uint32_t>(scramble_key_sum(key)));
    xor_scramble(bytes, n, key);
}

}  // namespace

uint32_t bmp_swap_red_blue(uint32_t colour) {
    return ((colour & 0xff) << 16) | (colour & 0xff00) | ((colour >> 16) & 0xff);
}

std::vector<unsigned char> bmp_build(const unsigned char* data, size_t length, uint32_t one_colour,
                                     uint32_t zero_colour, bool scrambled) {
    std::vector<unsigned char> file;
    if (!data || length == 0 || length > 0x7fffffff / 8) return file;
    uint64_t bits = static_cast<uint64_t>(length) * 8;
    uint64_t width = 32, height = std::max<uint64_t>(1, (bits + 31) / 32);
    // From 128 bytes on the image is made nearly square. For 1000 bytes, 8000 bits: k is 2, m is 3
    // as 9 * 1024 exceeds 8000, width 96, height 84, area 1008 bytes.
    if (bits >= 1024) {
        uint64_t k = std::max<uint64_t>(1, static_cast<uint64_t>(std::sqrt(static_cast<double>(bits)) / 32));
        for (uint64_t m = k + 1; m <= 10000; ++m) {
            if (m * m * 1024 > bits) {
                width = 32 * m;
                height = (bits + width - 1) / width;
                break;
            }
        }
    }
    // Widths are multiples of 32, so rows have no padding and the data stays contiguous; the
    // height is rounded up, so the area holds at least length bytes.
    uint64_t area = width * height / 8;
    if (area + 62 > 0x7fffffff) return file;
    file.assign(area + 62, 0);
    unsigned char* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<uint32_t>(area + 62));
    // 62 is the 14-byte file header, the 40-byte info header and two 4-byte palette entries.
    put32(h + 10, 62);
    put32(h + 14, 40);
    put32(h + 18, static_cast<uint32_t>(width));
    put32(h + 22, static_cast<uint32_t>(height));
    put16(h + 26, 1);
    put16(h + 28, 1);
    put32(h + 30, scrambled ? BMP_SCRAMBLED : 0);
    put32(h + 34, static_cast<uint32_t>(length));
    put_colour(h + 54, zero_colour);
    put_colour(h + 58, one_colour);
    memcpy(h + 62, data, length);
    if (scrambled) scramble(h + 62, area, length);
    return file;
}

bool bmp_extract_data(const unsigned char* bytes, size_t size, std::string& data) {
    if (!bytes || size <= 54 || bytes[0] != 'B' || bytes[1] != 'M' || get32(bytes + 14) != 40) return false;
    uint32_t offset = get32(bytes + 10), n = get32(bytes + 34);
    if (offset <= 54 || get32(bytes + 18) == 0 || get32(bytes + 22) == 0 || n == 0) return false;
    // Added in 64 bits so that a large offset and length cannot wrap round and pass.
    if (static_cast<uint64_t>(offset) + n > size) return false;
    data.assign(reinterpret_cast<const char*>(bytes) + offset, n);
    if (get32(bytes + 30) == BMP_SCRAMBLED)
        scramble(reinterpret_cast<unsigned char*>(data.data()), n, n);
    return true;
}

std::string bmp_info_text(const bmp_metrics& m, int64_t file_size) {
    // 2^bpp in 64 bits: past 63 bits it wraps to 0, never a shift of 64 or more.
    uint64_t colours = m.bpp >= 0 && m.bpp < 64 ? uint64_t{1} << m.bpp : 0;
    // Header values up to 16 + 31 + 31 bits: the product needs more than 64 bits.
    __int128 slack = static_cast<__int128>(m.image_size) -
                     static_cast<__int128>(m.bpp) * m.width * m.height / 8;
    char digits[48];
    char* p = digits + sizeof digits;
    *--p = 0;
    // printf has no 128-bit conversion, so the digits are made by hand from the end. The 1000-byte
    // example gives 1000 - 96 * 84 / 8 = -8.
    unsigned __int128 magnitude = slack < 0 ? -static_cast<unsigned __int128>(slack) : slack;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (slack < 0) *--p = '-';
    char text[256];
    snprintf(text, sizeof text, "%" PRId64 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRIu64 " %" PRId32 " %" PRId32 " %s",
             file_size, m.image_size, m.width, m.height, colours, m.bpp, m.bpp / 8, p);
    return text;
}

bool bmp_info_memory(const unsigned char* bytes, size_t size, bmp_metrics& m) {
    // On false m is untouched; bmp_graph relies on its zeros. The signature is not looked at.
    if (!bytes || size < 54) return false;
    m.width = static_cast<int32_t>(get32(bytes + 18));
    m.height = static_cast<int32_t>(get32(bytes + 22));
    m.image_size = static_cast<int32_t>(get32(bytes + 34));
    m.bpp = static_cast<int32_t>(get16(bytes + 28));
    m.data_offset = get32(bytes + 10);
    return true;
}
