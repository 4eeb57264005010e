// Byte codecs and images: the RLE container, data bitmaps, BMP and JPEG headers, colours,
// Base64 and URL coding, the keyed scrambler and the RTF header. Stored lengths are checked
// against the bytes that hold them.
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/digest.h"
#include "lib/random.h"

namespace hubrix {

namespace {

// Null and zero-length text count as the same thing, so callers need one test.
bool empty(const char* s) { return !s || !*s; }
// The length comes from the BSTR's own byte count, not from a terminator, so embedded zero bytes
// survive. A null BSTR gives an empty string.
std::string bytes(const BSTR b) { return b ? std::string(b, SysStringByteLen(b)) : std::string(); }
// An empty result goes back as a null BSTR, not as a zero-length one.
BSTR text_or_null(const std::string& s) { return s.empty() ? nullptr : bstr_of(s.data(), s.size()); }
// The top byte is widened to unsigned before its shift, because a value of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The bytes of a one-dimensional byte array that the RLE and bitmap forms accept.
bool array_bytes(SAFEARRAY** ref, std::string* out, uint32_t min_count = 1) {
    if (!ref || !*ref) return false;
    SAFEARRAY* a = *ref;
    if (a->cDims != 1 || a->cbElements != 1 || !a->pvData) return false;
    uint32_t n = sa_count(a);
    if (n < min_count || !(sa_lower(a) < static_cast<int32_t>(n))) return false;
    out->assign(static_cast<const char*>(a->pvData), n);
    return true;
}
// Replaces the caller's array: the new one is built first, then the old one is destroyed. Callers
// copy their input into a std::string beforehand, so the input and output arguments may name the
// same array variable. If creation fails, the variable ends up null.
void store_array(SAFEARRAY** ref, const std::string& data) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<uint32_t>(data.size()));
    if (a && !data.empty()) memcpy(a->pvData, data.data(), data.size());
    if (*ref) SafeArrayDestroy(*ref);
    *ref = a;
}

// RLE coding by the rules of the container: a run opens with the byte twice, then a count.
std::string rle_code(const std::string& in) {
    // Starting prev at 0xFF makes that value special: an 0xFF met in this state opens a run at
    // once, without a second copy. Five 'A' bytes become 41 41 03, while three 0xFF bytes become
    // FF 02. rle_decode starts from the same value, and the two must stay in step.
    std::string out;
    int prev = 0xFF;
    for (size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i++]);
        out += static_cast<char>(c);
        if (c != prev) {
            prev = c;
            continue;
        }
        // Input that ends on the run opener gets no count byte; the decoder accepts a missing
        // final count.
        if (i >= in.size()) break;
        size_t k = 0;
        // The count must fit one byte, so a longer run is split. 300 'A' bytes give 41 41 FF for
        // the first 257, then 41 41 29 for the other 43.
        while (i < in.size() && k < 255 && static_cast<unsigned char>(in[i]) == c) {
            i++;
            k++;
        }
        out += static_cast<char>(k);
        // Forgetting the run byte makes the next byte start afresh, even if it has the same value.
        // The decoder resets at the same point.
        prev = 0xFF;
    }
    return out;
}

// The coded bytes of a container, checked: false without a header or when N runs past the data.
bool rle_payload(const std::string& c, std::string* coded) {
    // The size test comes first, which keeps both the header reads and the later size() - 8 from
    // going out of range.
    if (c.size() < 8 || c[0] != 'R' || c[1] != 'Z' || c[2] != 1 || c[3] != 0) return false;
    uint32_t n = le32(reinterpret_cast<const unsigned char*>(c.data()) + 4);
    // Bytes after the N coded ones are tolerated and ignored; a count of zero is refused.
    if (n < 1 || n > c.size() - 8) return false;
    *coded = c.substr(8, n);
    return true;
}

// Mirrors rle_code: a byte equal to prev means the next byte is a repeat count, not data. Two
// coded bytes can grow to 256 (FF FF), so the output may reach 128 times the input.
std::string rle_decode(const std::string& coded) {
    std::string out;
    int prev = 0xFF;
    for (size_t i = 0; i < coded.size(); i++) {
        unsigned char c = static_cast<unsigned char>(coded[i]);
        out += static_cast<char>(c);
        if (c != prev) {
            prev = c;
            continue;
        }
        // The count is consumed here by the increment, so it is never read as data. A count of 0
        // is normal and means exactly two copies, or one for 0xFF.
        if (i + 1 < coded.size()) out.append(static_cast<unsigned char>(coded[++i]), static_cast<char>(c));
        prev = 0xFF;
    }
    return out;
}

// Builds the 8-byte header that rle_payload expects: four fixed bytes, then the coded length, low
// byte first. 300 coded bytes store 2C 01 00 00.
std::string container(const std::string& coded) {
    std::string c = "RZ\x01";
    // The zero is added separately because building a string from a literal stops at its first
    // zero byte.
    c += '\0';
    unsigned char n[4];
    put32(n, static_cast<uint32_t>(coded.size()));
    c.append(reinterpret_cast<char*>(n), 4);
    return c + coded;
}

// Gives the coded length without the 8-byte header, or 0 when the bytes are not a valid container.
int32_t stored_count(const std::string& c) {
    std::string coded;
    return rle_payload(c, &coded) ? static_cast<int32_t>(coded.size()) : 0;
}

// The container does not store the original length, so the data is decoded in full just to be
// measured.
int32_t expanded_count(const std::string& c) {
    std::string coded;
    return rle_payload(c, &coded) ? static_cast<int32_t>(rle_decode(coded).size()) : 0;
}

// The data bitmap of StringToBMP.
std::string make_bmp(const std::string& data, int32_t one, int32_t zero) {
    // Each data bit becomes one pixel. Widths are multiples of 32, so each row fills whole 4-byte
    // units, as BMP requires, and the data can be copied in one block without row padding.
    uint64_t x = static_cast<uint64_t>(data.size()) * 8, width = 32, height;
    if (x >= 1024) {
        // Looks for the smallest multiple of 32 whose square exceeds the bit count, to keep the
        // picture nearly square. For 1000 bytes x is 8000, w is 2, and w2 = 3 fits because 96 * 96
        // = 9216; the width is 96 and the height 84.
        uint64_t w = std::max<uint64_t>(1, static_cast<uint64_t>(std::floor(std::sqrt(static_cast<double>(x)) / 32)));
        uint64_t found = 0;
        for (uint64_t w2 = w + 1; w2 < 10000 && !found; w2++)
            if (x < (32 * w2) * (32 * w2)) found = w2;
        if (found) width = 32 * found;
    }
    height = std::max<uint64_t>(1, (x + width - 1) / width);
    // 62 is the 14-byte file header, the 40-byte info header and two 4-byte palette entries. The
    // pixel area may exceed the data: 96 by 84 pixels take 1008 bytes for 1000 of data, and the
    // rest stays zero.
    size_t size = static_cast<size_t>((width * height + 7) / 8) + 62;
    std::string bmp(size, '\0');
    auto* b = reinterpret_cast<unsigned char*>(bmp.data());
    b[0] = 'B';
    b[1] = 'M';
    put32(b + 2, static_cast<uint32_t>(size));  // the file's real size
    put32(b + 10, 62);
    put32(b + 14, 40);
    put32(b + 18, static_cast<uint32_t>(width));
    put32(b + 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 1;
    // Holds the exact data length, not the padded pixel size. BMPToString relies on it to leave
    // the zero tail out.
    put32(b + 34, static_cast<uint32_t>(data.size()));
    // Colours arrive with red in the low byte, but a palette entry is stored blue, green, red.
    // 0x0000FF becomes 0xFF0000, which put32 writes as 00 00 FF 00.
    auto swap_rb = [](int32_t c) {
        uint32_t u = static_cast<uint32_t>(c) & 0xFFFFFF;
        return (u & 0xFF) << 16 | (u & 0xFF00) | (u >> 16);
    };
    // Palette entry 0 colours the clear bits and entry 1 the set bits.
    put32(b + 54, swap_rb(zero));
    put32(b + 58, swap_rb(one));
    memcpy(b + 62, data.data(), data.size());
    return bmp;
}

struct bmp_fields {
    // Raw header values as stored. image is the stored image size, which make_bmp fills with the
    // data length.
    uint32_t offset, header, width, height, image, bits;
};
// Reads the header fields without judging sizes against the buffer; callers that follow offset or
// image must do that. min_size has to cover the fields read here, up to byte 37, and offset must
// be strictly greater than min_offset.
bool bmp_read(const std::string& s, size_t min_size, uint32_t min_offset, bmp_fields* f) {
    if (s.size() < min_size || s[0] != 'B' || s[1] != 'M') return false;
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    *f = {le32(b + 10), le32(b + 14), le32(b + 18), le32(b + 22), le32(b + 34), static_cast<uint32_t>(b[28] | b[29] << 8)};
    return f->header == 40 && f->offset > min_offset;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Zero is excluded up front because strchr would match the table's own terminator and yield 64.
int b64_value(unsigned char c) {
    const char* p = c ? strchr(kB64, c) : nullptr;
    return p ? static_cast<int>(p - kB64) : -1;
}

}  // namespace

// ---- RLE ---------------------------------------------------------------------------------------

int32_t RLECompressedByteCount(const char* data, int32_t length) {
    if (!data) return 0;
    // With nothing to code, only the 8-byte header counts.
    if (length <= 0) return 8;
    // Codes the data for real and measures it. The result can exceed length, since short runs
    // grow: "AAB" codes to four bytes.
    return static_cast<int32_t>(rle_code(std::string(data, static_cast<size_t>(length))).size()) + 8;
}

VARIANT_BOOL RLECompressible(const BSTR string) {
    std::string s = bytes(string);
    // The container must be smaller overall, header included. Twelve equal letters just pass: 3
    // coded bytes plus 8 make 11.
    return vb_bool(s.size() > 11 && rle_code(s).size() + 8 < s.size());
}

VARIANT_BOOL RLECompressibleB(SAFEARRAY** byte_array) {
    std::string s;
    return vb_bool(array_bytes(byte_array, &s) && rle_code(s).size() + 8 < s.size());
}

int32_t RLEStoredByteCount(const BSTR string) { return stored_count(bytes(string)); }
int32_t RLEByteCountB(SAFEARRAY** byte_array) {
    std::string s;
    return array_bytes(byte_array, &s) ? stored_count(s) : 0;
}
VARIANT_BOOL RLECompressed(const BSTR string) { return vb_bool(RLEStoredByteCount(string) > 0); }
VARIANT_BOOL RLECompressedB(SAFEARRAY** byte_array) { return vb_bool(RLEByteCountB(byte_array) > 0); }
int32_t RLEUncompressedByteCount(const BSTR string) { return expanded_count(bytes(string)); }
int32_t RLEUncompressedByteCountB(SAFEARRAY** byte_array) {
    std::string s;
    return array_bytes(byte_array, &s) ? expanded_count(s) : 0;
}

VARIANT_BOOL RLECompress(const BSTR data, int32_t length, BSTR* string_out, int32_t* length_out) {
    if (!data) return VB_FALSE;
    if (length_out) *length_out = 0;
    // The input string itself is not accepted as the output, because the output variable gets
    // replaced.
    if (!string_out || *string_out == data) return VB_FALSE;
    uint32_t have = SysStringByteLen(data);
    // A length below 1, or one beyond the string, means the whole string.
    uint32_t n = length < 1 || static_cast<uint32_t>(length) > have ? have : static_cast<uint32_t>(length);
    if (n <= 11) return VB_FALSE;
    std::string in(data, n), coded = rle_code(in);
    // Without a gain the caller receives a plain copy and VB_FALSE. Inputs of 11 bytes or fewer
    // return earlier with the length at 0 and the output untouched, so a nonzero length with
    // VB_FALSE marks the plain copy.
    if (coded.size() + 8 >= n || coded.size() + 8 <= 8) {
        bstr_replace(string_out, bstr_of(in.data(), in.size()));
        if (length_out) *length_out = static_cast<int32_t>(n);
        return VB_FALSE;
    }
    std::string c = container(coded);
    bstr_replace(string_out, bstr_of(c.data(), c.size()));
    if (length_out) *length_out = static_cast<int32_t>(c.size());
    return VB_TRUE;
}

VARIANT_BOOL RLECompressB(SAFEARRAY** byte_array_in, SAFEARRAY** byte_array_out) {
    std::string in;
    if (!byte_array_out || !array_bytes(byte_array_in, &in, 2)) return VB_FALSE;
    std::string coded = rle_code(in);
    if (in.size() <= 11 || coded.size() + 8 >= in.size()) {
        // Here a missing gain yields an empty array, unlike RLECompress, which hands back the
        // plain bytes.
        store_array(byte_array_out, "");
        return VB_FALSE;
    }
    store_array(byte_array_out, container(coded));
    return VB_TRUE;
}

VARIANT_BOOL RLEUncompress(const BSTR container_string, BSTR* string_out, int32_t* length_out) {
    if (!string_out) return VB_FALSE;
    if (length_out) *length_out = 0;
    std::string coded;
    // A string that is not a valid container leaves the output string as it was, with the length
    // at 0.
    if (!rle_payload(bytes(container_string), &coded)) return VB_FALSE;
    std::string out = rle_decode(coded);
    if (out.empty()) return VB_FALSE;
    bstr_replace(string_out, bstr_of(out.data(), out.size()));
    if (length_out) *length_out = static_cast<int32_t>(out.size());
    return VB_TRUE;
}

VARIANT_BOOL RLEUncompressB(SAFEARRAY** byte_array_in, SAFEARRAY** byte_array_out) {
    std::string in, coded;
    if (!byte_array_out || !array_bytes(byte_array_in, &in, 2) || !rle_payload(in, &coded)) return VB_FALSE;
    std::string out = rle_decode(coded);
    if (out.empty()) return VB_FALSE;
    // The output array is replaced only after decoding has succeeded.
    store_array(byte_array_out, out);
    return VB_TRUE;
}

// ---- Bitmaps and JPEG --------------------------------------------------------------------------

VARIANT_BOOL StringToBMP(const BSTR data, int32_t length, BSTR* string_out, int32_t* size_out, int32_t one_colour,
                         int32_t zero_colour) {
    if (size_out) *size_out = 0;
    // Cleared before any check, so each failure below leaves a null output. This also happens
    // before data is read, so data must not be the string that string_out holds.
    if (string_out) bstr_replace(string_out, nullptr);
    if (!string_out || !data || length <= 0) return VB_FALSE;
    // Taking the smaller of the two lengths keeps the copy inside the string.
    uint32_t n = std::min(static_cast<uint32_t>(length), SysStringByteLen(data));
    if (n == 0) return VB_FALSE;
    std::string bmp = make_bmp(std::string(data, n), one_colour, zero_colour);
    *string_out = bstr_of(bmp.data(), bmp.size());
    if (size_out) *size_out = static_cast<int32_t>(bmp.size());
    return VB_TRUE;
}

VARIANT_BOOL StringToBMPB(SAFEARRAY** byte_array_in, SAFEARRAY** byte_array_out, int32_t* size_out, int32_t one_colour,
                          int32_t zero_colour) {
    if (size_out) *size_out = 0;
    std::string in;
    // The input is copied before the output is stored, and a failure leaves the output array
    // untouched.
    if (!byte_array_out || !array_bytes(byte_array_in, &in)) return VB_FALSE;
    std::string bmp = make_bmp(in, one_colour, zero_colour);
    store_array(byte_array_out, bmp);
    if (size_out) *size_out = static_cast<int32_t>(bmp.size());
    return VB_TRUE;
}

VARIANT_BOOL BMPToString(const BSTR bmp, BSTR* string_out, int32_t* length_out) {
    if (string_out) bstr_replace(string_out, nullptr);
    if (length_out) *length_out = 0;
    std::string s = bytes(bmp);
    bmp_fields f;
    // Limits of 55 and 54 demand at least one byte beyond the two headers and pixel data that
    // starts past byte 54. Zero width, height or image size is refused.
    if (!string_out || !bmp_read(s, 55, 54, &f) || !f.width || !f.height || !f.image) return VB_FALSE;
    // The offset is tested first so that the subtraction cannot wrap around.
    if (f.offset > s.size() || f.image > s.size() - f.offset) return VB_FALSE;  // the stored length must fit
    *string_out = bstr_of(s.data() + f.offset, f.image);
    if (length_out) *length_out = static_cast<int32_t>(f.image);
    return VB_TRUE;
}

int32_t BMPDataSize(const BSTR bmp) {
    bmp_fields f;
    // This is the stored field, not checked against the real length. Zero can mean either no
    // bitmap or a bitmap whose header leaves the size at 0, which BMP allows for uncompressed
    // images.
    return bmp_read(bytes(bmp), 54, 54, &f) ? static_cast<int32_t>(f.image) : 0;
}

VARIANT_BOOL BMPInfo(const BSTR bmp, int32_t* width_out, int32_t* height_out, int32_t* image_size_out, int32_t* bits_per_pixel_out) {
    for (int32_t* p : {width_out, height_out, image_size_out, bits_per_pixel_out})
        if (p) *p = 0;
    bmp_fields f;
    // The lower limit of 53 admits pixel data starting right at byte 54, as in bitmaps without a
    // palette.
    if (!bmp_read(bytes(bmp), 54, 53, &f)) return VB_FALSE;
    if (width_out) *width_out = static_cast<int32_t>(f.width);
    // The signed cast lets the negative height of a top-down bitmap come through.
    if (height_out) *height_out = static_cast<int32_t>(f.height);
    if (image_size_out) *image_size_out = static_cast<int32_t>(f.image);
    if (bits_per_pixel_out) *bits_per_pixel_out = static_cast<int32_t>(f.bits);
    return VB_TRUE;
}

VARIANT_BOOL IsBMP(const BSTR bmp) { return BMPInfo(bmp, nullptr, nullptr, nullptr, nullptr); }

VARIANT_BOOL JPEGHeader(const char* file_name, int16_t* width_out, int16_t* height_out, int32_t* file_size_out) {
    if (width_out) *width_out = 0;
    if (height_out) *height_out = 0;
    if (file_size_out) *file_size_out = 0;
    if (empty(file_name)) return VB_FALSE;
    FILE* f = fopen(file_name, "rb");
    if (!f) return VB_FALSE;
    std::string d;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && d.size() < (256u << 20)) d.append(buf, n);
    fclose(f);
    // Counts the bytes actually read and is set before the signature tests, so a file that is not
    // a JPEG still reports its size.
    if (file_size_out) *file_size_out = static_cast<int32_t>(d.size());
    const auto* b = reinterpret_cast<const unsigned char*>(d.data());
    if (d.size() < 12 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF || b[3] == 0) return VB_FALSE;
    // The tag sits at byte 6, after the start marker, the first segment's marker and its length.
    // "EX" in either case covers Exif files.
    bool jfif = memcmp(b + 6, "JFIF", 4) == 0 || strncasecmp(reinterpret_cast<const char*>(b + 6), "EX", 2) == 0;
    if (!jfif) return VB_FALSE;
    // Walk the segments from the start: each marker's length skips its data, so the frame marker
    // of an embedded thumbnail is never taken for the image's.
    size_t pos = 2;
    while (pos + 4 <= d.size()) {
        if (b[pos] != 0xFF) return VB_TRUE;  // off the segment chain: no frame found
        unsigned char m = b[pos + 1];
        // Extra 0xFF bytes may pad the space before a marker, so they are skipped one at a time.
        if (m == 0xFF) {
            pos++;
            continue;
        }
        if (m == 0xD9 || m == 0xDA) return VB_TRUE;  // image data begins: no frame before it
        // Segment lengths are stored high byte first, unlike the BMP fields.
        uint32_t len = static_cast<uint32_t>(b[pos + 2] << 8 | b[pos + 3]);
        if (m >= 0xC0 && m <= 0xC3) {
            if (pos + 9 > d.size()) return VB_TRUE;
            // A frame segment holds marker, length, one precision byte, then height before width,
            // hence offsets 5 and 7.
            int16_t h = static_cast<int16_t>(b[pos + 5] << 8 | b[pos + 6]), w = static_cast<int16_t>(b[pos + 7] << 8 | b[pos + 8]);
            if (height_out) *height_out = h;
            if (width_out) *width_out = w;
            // A zero dimension makes the call fail; the paths that find no frame return VB_TRUE
            // with both sizes at 0.
            return vb_bool(h != 0 && w != 0);
        }
        if (len < 2) return VB_TRUE;
        // The length counts its own two bytes but not the marker. A first segment at 2 with length
        // 16 leads to 2 + 2 + 16 = 20.
        pos += 2 + len;
    }
    return VB_TRUE;
}

VARIANT_BOOL JPEGCheck(const char* file_name) { return JPEGHeader(file_name, nullptr, nullptr, nullptr); }

// ---- Colours -----------------------------------------------------------------------------------

int32_t BGRToRGB(int32_t colour) {
    uint32_t c = static_cast<uint32_t>(colour);
    // Exchanges the lowest and third bytes and drops the top one, so 0x112233 becomes 0x332211.
    // Applying it twice restores any 24-bit colour.
    return static_cast<int32_t>((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
}
void BGRSplit(int32_t colour, int16_t* red_out, int16_t* green_out, int16_t* blue_out) {
    uint32_t c = static_cast<uint32_t>(colour);
    if (red_out) *red_out = static_cast<int16_t>(c & 0xFF);
    if (green_out) *green_out = static_cast<int16_t>((c >> 8) & 0xFF);
    if (blue_out) *blue_out = static_cast<int16_t>((c >> 16) & 0xFF);
}
void RGBSplit(int32_t colour, int16_t* red_out, int16_t* green_out, int16_t* blue_out) {
    // The same split with red and blue exchanged: 0x112233 gives red 0x11, green 0x22 and blue
    // 0x33.
    BGRSplit(colour, blue_out, green_out, red_out);
}

int32_t RGBVal(const char* colour_text) {
    if (!colour_text) return 0;
    const char* p = colour_text;
    // Both prefixes are optional and may follow one another, as in "#0xFF8000".
    if (*p == '#') p++;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    auto digit = [](char c) { return isxdigit(static_cast<unsigned char>(c)) ? (isdigit(static_cast<unsigned char>(c)) ? c - '0' : (tolower(c) - 'a' + 10)) : -1; };
    auto pair = [&](const char* q) { int a = digit(q[0]), b = digit(q[1]); return a * 16 + b; };
    size_t n = strlen(p);
    // Digits are read from the left and anything after the sixth is ignored: "FF8000" gives 255 *
    // 65536 + 128 * 256 = 16744448.
    if (n > 4) return pair(p) * 65536 + pair(p + 2) * 256 + pair(p + 4);
    if (n == 4) return pair(p) * 256 + pair(p + 2);
    // Three digits are a pair and a single, not the doubled web shorthand: "123" gives 0x12 * 256
    // + 3 = 4611.
    if (n == 3) return pair(p) * 256 + (digit(p[2]) < 0 ? 255 : digit(p[2]));
    if (n == 2) return pair(p);
    if (n == 1) return digit(p[0]) < 0 ? 255 : digit(p[0]);
    return 0;
}

// ---- Base64 and URL coding ---------------------------------------------------------------------

BSTR EncodeString64(const BSTR data, int32_t line_length) {
    std::string in = bytes(data);  // the whole byte length, zero bytes included
    if (in.empty() || in.size() > 13714620) return nullptr;
    // Rounded down to whole groups of four, so 78 acts as 76. Below 4 there are no line breaks.
    int32_t line = line_length >= 4 ? line_length / 4 * 4 : 0;
    std::string out;
    size_t col = 0;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Three bytes form a 24-bit value that is cut into four 6-bit indexes. A lone 'M' (0x4D)
        // gives indexes 19 and 16, hence "TQ==".
        uint32_t v = static_cast<unsigned char>(in[i]) << 16;
        size_t left = in.size() - i;
        if (left > 1) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (left > 2) v |= static_cast<unsigned char>(in[i + 2]);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += left > 1 ? kB64[(v >> 6) & 63] : '=';
        out += left > 2 ? kB64[v & 63] : '=';
        col += 4;
        // A break follows a full line when more input remains or when the last group is complete,
        // but not after a padded group. With lines of 4, "Man" gives "TWFu" and a break, while
        // "ManM" ends in "TQ==" without one.
        if (line && col == static_cast<size_t>(line) && left > 3) {
            out += "\r\n";
            col = 0;
        } else if (line && col == static_cast<size_t>(line) && left == 3) {
            out += "\r\n";  // a last full group that completes a line
        }
    }
    return bstr_of(out.data(), out.size());
}

BSTR DecodeString64(const char* base64_text, int32_t* length_out) {
    if (!base64_text || strlen(base64_text) < 4) return nullptr;
    std::string out;
    int group[4], n = 0;
    bool pad3 = false, pad4 = false;
    for (const char* p = base64_text; *p; p++) {
        if (*p == '=') {
            // Padding counts only in the third or fourth place of a group; elsewhere '=' is
            // ignored. In the third place it drops two output bytes, in the fourth one.
            if (n == 2) pad3 = true;
            if (n == 2 || n == 3) {
                group[n++] = 0;
                pad4 = true;
            }
        } else {
            int v = b64_value(static_cast<unsigned char>(*p));
            // Characters outside the alphabet, such as line breaks, are skipped without disturbing
            // the group.
            if (v < 0) continue;
            group[n++] = v;
        }
        if (n == 4) {
            uint32_t v = static_cast<uint32_t>(group[0] << 18 | group[1] << 12 | group[2] << 6 | group[3]);
            out += static_cast<char>(v >> 16);
            if (!pad3) out += static_cast<char>((v >> 8) & 0xFF);
            if (!pad4) out += static_cast<char>(v & 0xFF);
            n = 0;
            // Padding ends the data, so later text is not read. A group still short of four when
            // the text ends yields nothing.
            if (pad4) break;
        }
    }
    if (length_out) *length_out = static_cast<int32_t>(out.size());
    return text_or_null(out);
}

BSTR Base64Filter(BSTR* string_by_reference) {
    if (!string_by_reference || !*string_by_reference) return nullptr;
    std::string in = bytes(*string_by_reference), out;
    // Keeps the alphabet and '-'; the '=' padding is removed too.
    for (char c : in)
        if (c == '-' || b64_value(static_cast<unsigned char>(c)) >= 0) out += c;
    if (out.empty()) return nullptr;
    // The caller's string is replaced by the filtered text, and a second, separate copy is
    // returned. If nothing is kept, the original stays as it was.
    bstr_replace(string_by_reference, bstr_of(out.data(), out.size()));
    return bstr_of(out.data(), out.size());
}

BSTR URLEncode(const char* text) {
    if (empty(text)) return nullptr;
    // "& = ? + /" are coded too: inside a value they would change the query's meaning.
    static const char keep[] = "$,:;@-_.!*'()";
    std::string out;
    char hex[4];
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        // The loop stops at the terminator, so strchr cannot match the end of keep here. '%' is
        // not kept and becomes %25, a space becomes %20, and '+' becomes %2B, which URLDecode
        // turns back correctly.
        if (isalnum(*p) || strchr(keep, *p)) {
            out += static_cast<char>(*p);
        } else {
            snprintf(hex, sizeof hex, "%%%02X", *p);
            out += hex;
        }
    }
    return text_or_null(out);
}

BSTR URLDecode(const char* text) {
    if (empty(text)) return nullptr;
    std::string out;
    for (const char* p = text; *p; p++) {
        if (*p == '+') {
            out += ' ';
        } else if (*p == '%') {
            // A bad escape is refused whole, never cut or half decoded.
            if (!isxdigit(static_cast<unsigned char>(p[1])) || !isxdigit(static_cast<unsigned char>(p[2]))) return nullptr;
            char pair[3] = {p[1], p[2], 0};
            char c = static_cast<char>(strtol(pair, nullptr, 16));
            // %00 is refused because a zero byte would end the text early for readers of C
            // strings.
            if (c == '\0') return nullptr;
            out += c;
            // Steps over the two digits; the loop's own increment passes the '%'.
            p += 2;
        } else {
            out += *p;
        }
    }
    return text_or_null(out);
}

// The keyed scrambler: it hides bytes from a casual look, it is not encryption. It is its own
// inverse, and every byte of the length is scrambled (zero bytes included, nothing dropped).
VARIANT_BOOL EncryptString(BSTR buffer, int32_t length, const char* key, const char* second_key, int32_t mode) {
    if (empty(key) || length < 1 || !buffer) return VB_FALSE;
    // Never past the buffer: a BSTR of ours gives its byte length.
    uint32_t n = static_cast<uint32_t>(length);
    if (ole_is_live_bstr(buffer) && n > SysStringByteLen(buffer)) n = SysStringByteLen(buffer);
    auto* b = reinterpret_cast<unsigned char*>(buffer);
    size_t k = strlen(key);
    if (low16(mode) == 0) {
        // Seeding from the key on each call repeats the same random sequence, which is what lets a
        // second call undo the first.
        seed_rand(static_cast<uint32_t>(scramble_key_sum(key)));
        // One draw per byte, combined with the repeating key. Changing the number or order of
        // draws would make existing scrambled data unreadable.
        for (uint32_t i = 0; i < n; i++) b[i] = static_cast<unsigned char>(b[i] ^ (crt_rand() % 256) ^ static_cast<unsigned char>(key[i % k]));
        return VB_TRUE;
    }
    unsigned char table[256];
    size_t k2 = second_key ? strlen(second_key) : 0;
    // The second key, repeated, fills the table; without one the table starts as 0 to 255.
    for (int j = 0; j < 256; j++) table[j] = k2 ? static_cast<unsigned char>(second_key[j % k2]) : static_cast<unsigned char>(j);
    crt_srand(0x5EED1E55u / n);
    for (int j = 0; j < 256; j++) table[j] ^= static_cast<unsigned char>(key[j % k]);
    for (int j = 0; j < 256; j++) {
        // Both draws happen in each round even when no swap follows, so the sequence stays aligned
        // whatever the table holds.
        int p = crt_rand() % 256, q = crt_rand() % 256;
        if (table[p] != table[q]) std::swap(table[p], table[q]);
    }
    // The seed also depends on the length, so undoing needs the same length as well as the same
    // keys and mode.
    seed_rand(static_cast<uint32_t>(scramble_key_sum(key)) | (n & 0xFFFF));
    for (uint32_t i = 0; i < n; i++) {
        int p = crt_rand() % 256;
        // p is used both in the byte and in the swap after it, and q is drawn in between. None of
        // this depends on the data, so the masking bytes are identical in both directions.
        b[i] = static_cast<unsigned char>(b[i] ^ table[i % 256] ^ p);
        int q = crt_rand() % 256;
        std::swap(table[p], table[q]);
    }
    return VB_TRUE;
}

BSTR RTFGetHeader(const char* rtf_text, int32_t* length_out) {
    if (!length_out) return nullptr;
    *length_out = 0;
    if (!rtf_text) return nullptr;
    const char* start = rtf_text;
    while (*start == ' ' || *start == '\t') start++;
    // Leading blanks are allowed but are left out of the returned header and its length.
    if (strncasecmp(start, "{\\rtf1", 6) != 0) return nullptr;
    const char* p = start + 6;
    // Skips a control word and its parameter, stopping on the tab, space or backslash that ends
    // it; the main loop deals with that character.
    auto param = [&](size_t skip) {
        p += skip;
        while (*p && *p != '\t' && *p != '\\' && *p != ' ') p++;
    };
    // Moves just past the closing character, or to the end of the text if there is none, in which
    // case no header is returned.
    auto upto = [&](size_t skip, char end) {
        const char* e = strchr(p + skip, end);
        p = e ? e + 1 : p + strlen(p);
    };
    static const char* const with_param[] = {"\\fs", "\\highlight", "\\lang", "\\strike", "\\super", "\\sub",
                                             "\\viewkind", "\\uc", "\\pard", "\\f"};
    static const char* const alone[] = {"\\ul", "\\b", "\\i"};
    while (*p) {
        auto is = [&](const char* w) { return strncasecmp(p, w, strlen(w)) == 0; };
        // Tested before \ansi, which is a prefix of it; otherwise the remaining "cpg1252" would
        // look like body text and end the header.
        if (is("\\ansicpg")) { param(8); continue; }
        if (is("\\ansi")) { p += 5; continue; }
        if (is("\\deff")) { param(5); continue; }
        if (is("{\\colortbl")) { upto(10, '}'); continue; }
        if (is("\\cf")) { param(3); continue; }
        if (is("\\defang")) { param(7); continue; }
        // Takes the font name up to its semicolon. It must precede the plain \f in the list, which
        // would stop at the space in "\fcharset0 Arial;" and leave the name as text.
        if (is("\\fcharset")) { upto(9, ';'); continue; }
        if (is("\\fonttbl")) { p += 8; continue; }
        bool hit = false;
        // Once a word matches, p has moved, so hit stops further comparisons in both lists.
        for (const char* w : with_param)
            if (!hit && is(w)) {
                param(strlen(w));
                hit = true;
            }
        for (const char* w : alone)
            if (!hit && is(w)) {
                p += strlen(w);
                hit = true;
            }
        if (hit) continue;
        if (*p == '\\' && !p[1]) { p++; continue; }
        // Braces, line ends and blanks between control words belong to the header.
        if (strchr("{}\r\n\t ", *p)) { p++; continue; }
        break;
    }
    // Reaching the end without body text means no header is returned. The first character not
    // recognised above ends it: "{\rtf1\ansi\deff0 Hello" gives 18 bytes, the blank before "Hello"
    // included.
    if (!*p) return nullptr;
    *length_out = static_cast<int32_t>(p - start);
    return bstr_of(start, static_cast<size_t>(p - start));
}

}  // namespace hubrix
