// digest.cpp -- MD5, Base64, IPv4 texts, wildcards and the byte scrambler.
#include "lib/digest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/random.h"

// ---- MD5 --------------------------------------------------------------------------------------
namespace {

// One 0x80 byte followed by 63 zeros. md5_final takes between 1 and 64 bytes from it, so 64 is the
// largest pad it can need.
const unsigned char md5_padding[64] = {0x80};

// n must stay within 1..31, because a shift by 32 is undefined for a 32-bit word. The steps below
// pass 4 to 23.
inline uint32_t rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32u - n)); }

inline uint32_t md5_f(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t md5_g(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t md5_h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t md5_i(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// The first argument is both read and replaced, and the calls rotate the four register names
// instead of moving values. Sums wrap modulo 2^32, which the algorithm relies on.
#define MD5_STEP(f, a, b, c, d, x, s, ac) \
    do {                                  \
        (a) += f((b), (c), (d)) + (x) + static_cast<uint32_t>(ac); \
        (a) = rotl((a), (s));             \
        (a) += (b);                       \
    } while (0)

}  // namespace

// length counts output bytes, not words, and must be a multiple of 4 since whole words are
// written. The low byte goes first on every machine: 0x67452301 becomes 01 23 45 67.
void md5_encode(unsigned char* output, const uint32_t* input, size_t length) {
    for (size_t i = 0, j = 0; j < length; i++, j += 4) {
        output[j] = static_cast<unsigned char>(input[i] & 0xffu);
        output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xffu);
        output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xffu);
        output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xffu);
    }
}

// The reverse of md5_encode, with the same rule that length is a multiple of 4 bytes. Neither the
// copy nor the byte loop needs input to be aligned, so md5_update can pass a pointer into the
// middle of the caller's data.
void md5_decode(uint32_t* output, const unsigned char* input, size_t length) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(output, input, length);  // the words are stored little-endian already
    return;
#endif
    for (size_t i = 0, j = 0; j < length; i++, j += 4) {
        output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8) |
                    (static_cast<uint32_t>(input[j + 2]) << 16) |
                    (static_cast<uint32_t>(input[j + 3]) << 24);
    }
}

// Mixes exactly one 64-byte block into state. The 64 steps depend on each other in sequence, so
// neither their order nor the register rotation may change.
void md5_transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    md5_decode(x, block, 64);

    MD5_STEP(md5_f, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(md5_f, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(md5_f, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(md5_f, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(md5_f, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(md5_f, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(md5_f, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(md5_f, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(md5_f, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(md5_f, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(md5_f, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(md5_f, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(md5_f, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(md5_f, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(md5_f, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(md5_f, b, c, d, a, x[15], 22, 0x49b40821);

    // From here on the words are read in a stride instead of in order: this round steps the index
    // by 5 from 1, the next by 3 from 5 and the last by 7 from 0, all modulo 16, so each round
    // still uses every word once.
    MD5_STEP(md5_g, a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP(md5_g, d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP(md5_g, c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP(md5_g, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP(md5_g, a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP(md5_g, d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP(md5_g, c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP(md5_g, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP(md5_g, a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP(md5_g, d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP(md5_g, c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP(md5_g, b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP(md5_g, a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP(md5_g, d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP(md5_g, c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP(md5_g, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    MD5_STEP(md5_h, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(md5_h, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(md5_h, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(md5_h, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(md5_h, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(md5_h, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(md5_h, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(md5_h, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(md5_h, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(md5_h, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(md5_h, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(md5_h, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(md5_h, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(md5_h, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(md5_h, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(md5_h, b, c, d, a, x[2], 23, 0xc4ac5665);

    MD5_STEP(md5_i, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(md5_i, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(md5_i, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(md5_i, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(md5_i, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(md5_i, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(md5_i, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(md5_i, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(md5_i, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(md5_i, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(md5_i, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(md5_i, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(md5_i, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(md5_i, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(md5_i, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(md5_i, b, c, d, a, x[9], 21, 0xeb86d391);

    // The result is added to the old state, not stored over it, which chains each block to those
    // before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef MD5_STEP

// Must run before the first md5_update, and again before a context that went through md5_final is
// reused. md5_digest repeats these four start values for its short path, so the two sets must stay
// equal.
void md5_init(md5_context* context) {
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
    std::memset(context->buffer, 0, sizeof context->buffer);
}

// Can be called repeatedly with pieces of any size; the digest depends only on the joined bytes.
// The buffer holds the incomplete block between calls, and its fill level is not stored but
// derived from the bit count. A zero length returns before data is touched.
void md5_update(md5_context* context, const void* data, size_t length) {
    if (length == 0) return;
    const unsigned char* input = static_cast<const unsigned char*>(data);
    // The bit count divided by 8, modulo 64, gives the bytes already waiting in the buffer. It has
    // to be read before the count is advanced.
    size_t index = (context->count[0] >> 3) & 0x3Fu;
    // The bit count is 64 bits kept in two words; add length * 8 with carry.
    uint64_t bits = (static_cast<uint64_t>(context->count[1]) << 32) | context->count[0];
    bits += static_cast<uint64_t>(length) << 3;
    context->count[0] = static_cast<uint32_t>(bits);
    context->count[1] = static_cast<uint32_t>(bits >> 32);

    size_t part = 64 - index;
    size_t i = 0;
    // Example: 60 bytes waiting and 200 arriving. Four bytes complete the buffer, three blocks are
    // taken straight from the input (i = 4, 68, 132), and the last 4 bytes are kept. The buffer
    // therefore never stays full after a call.
    if (length >= part) {
        std::memcpy(&context->buffer[index], input, part);
        md5_transform(context->state, context->buffer);
        for (i = part; i + 63 < length; i += 64) md5_transform(context->state, &input[i]);
        index = 0;
    }
    std::memcpy(&context->buffer[index], &input[i], length - i);
}

// Pads the message to whole blocks, writes the 16-byte digest and zeroes the context.
void md5_final(md5_context* context, unsigned char digest[16]) {
    unsigned char bits[8];
    // The length must be saved before padding, because the md5_update calls below also advance the
    // count.
    md5_encode(bits, context->count, 8);
    size_t index = (context->count[0] >> 3) & 0x3Fu;
    // Pads to 56 modulo 64, leaving 8 bytes for the length, and always by at least one byte. With
    // 10 bytes waiting the pad is 46; with 60 it is 60, which spills into an extra block (60 + 60
    // + 8 = 128).
    size_t pad = (index < 56) ? (56 - index) : (120 - index);
    md5_update(context, md5_padding, pad);
    md5_update(context, bits, 8);
    md5_encode(digest, context->state, 16);
    std::memset(context, 0, sizeof *context);
}

// Gives the same digest as init, update and final, but handles short messages without a context.
// data may be null only when length is 0.
void md5_digest(const void* data, size_t length, unsigned char digest[16]) {
    // 55 bytes is the most that fits one block beside the pad byte and the 8-byte length (55 + 1 +
    // 8 = 64).
    if (length >= 56) {
        md5_context context;
        md5_init(&context);
        md5_update(&context, data, length);
        md5_final(&context, digest);
        return;
    }
    // One block: the message, the pad byte, zeros and the bit count.
    unsigned char block[64] = {0};
    if (length) std::memcpy(block, data, length);
    block[length] = 0x80;
    uint64_t bits = static_cast<uint64_t>(length) << 3;
    // The bit count goes in low byte first, as md5_final stores it: 55 bytes are 440 bits, written
    // as B8 01 and six zeros.
    for (int i = 0; i < 8; ++i) block[56 + i] = static_cast<unsigned char>(bits >> (8 * i));
    uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    md5_transform(state, block);
    md5_encode(digest, state, 16);
}

// output needs 33 bytes: 32 lowercase digits, high half of each byte first, and the terminator.
char* md5_hex(const unsigned char digest[16], char* output) {
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        output[2 * i] = hex[digest[i] >> 4];
        output[2 * i + 1] = hex[digest[i] & 0x0F];
    }
    output[32] = '\0';
    return output;
}

// A null data pointer is hashed as the empty message whatever length says. output needs 33 bytes,
// as for md5_hex.
char* md5_string(char* output, const void* data, size_t length) {
    unsigned char digest[16];
    md5_digest(data, data ? length : 0, digest);
    return md5_hex(digest, output);
}

// Returns 1 with the hex digest in output, or 0 with output an empty string. An unreadable file
// and an empty one both give 0, so the caller cannot tell them apart. output must hold 33 bytes,
// which are cleared before any check.
int md5_file(const char* path, char* output) {
    std::memset(output, 0, 33);
    if (!path || !*path) return 0;
    FILE* f = std::fopen(path, "rb");
    // The path is tried as given first, so a file whose name really contains a backslash is still
    // found; only then is a converted copy tried, leaving the caller's text unchanged.
    if (!f && std::strchr(path, '\\')) {
        // "\" is a separator too.
        char* native = strdup(path);
        if (!native) return 0;
        for (char* p = native; *p; p++)
            if (*p == '\\') *p = '/';
        f = std::fopen(native, "rb");
        std::free(native);
    }
    if (!f) return 0;
    // Read in pieces: a large file is never held in memory whole.
    md5_context context;
    md5_init(&context);
    unsigned char chunk[65536];
    size_t total = 0, n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        md5_update(&context, chunk, n);
        total += n;
    }
    // fread returns 0 both at the end and on an error, so the error flag decides whether the
    // digest covers the whole file. It must be read before fclose ends the stream's life.
    int failed = std::ferror(f);
    std::fclose(f);
    unsigned char digest[16];
    md5_final(&context, digest);
    if (failed || total == 0) return 0;
    md5_hex(digest, output);
    return 1;
}

// ---- Base64 -----------------------------------------------------------------------------------
namespace {

const char b64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Alphabet characters to their values, "=" to 64, every other byte to 255.
struct b64_table {
    unsigned char value[256];
    b64_table() {
        // Everything is marked 255 first, so whatever the next lines do not set is skipped by the
        // decoder.
        std::memset(value, 255, sizeof value);
        for (int i = 0; i < 64; i++) value[static_cast<unsigned char>(b64_alphabet[i])] = static_cast<unsigned char>(i);
        value[static_cast<unsigned char>('=')] = 64;
    }
};
const b64_table b64_decode_table;

}  // namespace

// Turns the first three bytes of work into four characters in place. The inputs are copied out
// first because the outputs overwrite them. "Man" (77, 97, 110) splits into 19, 22, 5, 46 and
// becomes "TWFu".
void base64_encode_block(unsigned char work[4]) {
    unsigned b0 = work[0], b1 = work[1], b2 = work[2];
    work[0] = static_cast<unsigned char>(b64_alphabet[b0 >> 2]);
    work[1] = static_cast<unsigned char>(b64_alphabet[((b0 & 0x03u) << 4) | (b1 >> 4)]);
    work[2] = static_cast<unsigned char>(b64_alphabet[((b1 & 0x0Fu) << 2) | (b2 >> 6)]);
    work[3] = static_cast<unsigned char>(b64_alphabet[b2 & 0x3Fu]);
}

// Returns a malloc'd, terminated text and stores the same pointer in *output; the caller frees it
// once. *output must be null on entry, so an earlier result is not overwritten. On failure it
// returns null and leaves *output alone. Empty input gives an empty text, not a failure.
char* EncodeString64(const void* data, char** output, size_t length, int line_length, int cr_lf) {
    if (!output || *output) return nullptr;
    if (!data && length > 0) return nullptr;
    const unsigned char* in = static_cast<const unsigned char*>(data);

    size_t line = 0;
    // Breaks fall only between groups of four, so the line length is rounded up: 10 becomes 12.
    // Values below 4 mean no breaks at all.
    if (line_length >= 4) line = (static_cast<size_t>(line_length) + 3) / 4 * 4;
    size_t full = length / 3;
    size_t rest = length % 3;
    // A group takes at most 6 bytes, four characters plus CR LF when lines are 4 long, so this
    // bound keeps the size sums below from wrapping.
    if (full > (SIZE_MAX - 8) / 6) return nullptr;  // size would not fit
    size_t chars = (full + (rest ? 1 : 0)) * 4;
    // Must match the loop's rule exactly, or the buffer would be too small. A full line gets its
    // break even when it ends the text, while the padded last group never gets one.
    size_t breaks = line ? (full * 4) / line : 0;
    size_t brk_len = cr_lf ? 2 : 1;
    char* out = static_cast<char*>(std::malloc(chars + breaks * brk_len + 1));
    if (!out) return nullptr;

    char* p = out;
    size_t written = 0;
    unsigned char work[4];
    for (size_t g = 0; g < full; g++) {
        work[0] = in[3 * g];
        work[1] = in[3 * g + 1];
        work[2] = in[3 * g + 2];
        base64_encode_block(work);
        std::memcpy(p, work, 4);
        p += 4;
        written += 4;
        if (line && written % line == 0) {
            if (cr_lf) *p++ = '\r';
            *p++ = '\n';
        }
    }
    // Missing bytes count as zero, and the characters that carry no data become "=". A lone "M"
    // gives "TQ==".
    if (rest) {
        work[0] = in[3 * full];
        work[1] = rest == 2 ? in[3 * full + 1] : 0;
        work[2] = 0;
        base64_encode_block(work);
        if (rest == 1) work[2] = '=';
        work[3] = '=';
        std::memcpy(p, work, 4);
        p += 4;
    }
    *p = '\0';
    *output = out;
    return out;
}

// Returns the number of decoded bytes, with a buffer in *output that the caller frees. On 0,
// *output stays null. The result may contain zero bytes, so use the count, not strlen.
size_t DecodeString64(const char* text, char** output) {
    if (!output || *output || !text) return 0;
    size_t len = std::strlen(text);
    if (len < 4) return 0;
    // Decoding never yields more bytes than characters, and the zero fill leaves a terminator
    // after the last byte.
    unsigned char* out = static_cast<unsigned char*>(std::calloc(len + 1, 1));
    if (!out) return 0;

    size_t n = 0;
    unsigned g[4];
    int have = 0;
    for (size_t i = 0; i < len; i++) {
        unsigned v = b64_decode_table.value[static_cast<unsigned char>(text[i])];
        // Bytes outside the alphabet are dropped without disturbing the group being collected, so
        // the line breaks of EncodeString64 need no removal beforehand.
        if (v == 255) continue;
        g[have++] = v;
        if (have < 4) continue;
        have = 0;
        if (g[0] == 64 || g[1] == 64) continue;  // stray fill characters carry no bits
        out[n++] = static_cast<unsigned char>((g[0] << 2) | (g[1] >> 4));
        // Padding ends its group only, not the text: "TQ==TQ==" decodes to "MM".
        if (g[2] == 64) continue;
        out[n++] = static_cast<unsigned char>(((g[1] & 0x0Fu) << 4) | (g[2] >> 2));
        if (g[3] == 64) continue;
        out[n++] = static_cast<unsigned char>(((g[2] & 0x03u) << 6) | g[3]);
    }
    // An unpadded final group of two or three characters still holds one or two bytes.
    if (have >= 2 && g[0] != 64 && g[1] != 64) {
        out[n++] = static_cast<unsigned char>((g[0] << 2) | (g[1] >> 4));
        if (have == 3 && g[2] != 64) out[n++] = static_cast<unsigned char>(((g[1] & 0x0Fu) << 4) | (g[2] >> 2));
    }
    if (n == 0) {
        std::free(out);
        return 0;
    }
    *output = reinterpret_cast<char*>(out);
    return n;
}

// ---- IPv4 texts -------------------------------------------------------------------------------
char* long_to_ip(char* output, uint32_t value) {
    std::snprintf(output, 16, "%u.%u.%u.%u", (value >> 24) & 0xFFu, (value >> 16) & 0xFFu,
                  (value >> 8) & 0xFFu, value & 0xFFu);
    return output;
}

const char* long_to_ip_static(uint32_t value) {
    // One buffer serves all calls, so the next call overwrites the earlier result, and threads
    // must not share this function without a lock.
    static char buffer[16];
    return long_to_ip(buffer, value);
}

int count_dots(const char* text) {
    int n = 0;
    if (text)
        for (; *text; text++)
            if (*text == '.') n++;
    return n;
}

// Reads a component with a leading 0, working from the last digit with 3 more bits of shift per
// place: "0377" is 7 + 56 + 192 = 255. A plain "0" has no further digits and gives 0. Refused
// texts give 0 as well.
uint32_t octal_component_value(const char* text) {
    if (!text || *text != '0') return 0;
    const char* digits = text + 1;
    size_t len = std::strlen(digits);
    if (len > 4) return 0;
    uint32_t value = 0;
    unsigned shift = 0;
    for (size_t i = len; i-- > 0;) {
        char c = digits[i];
        if (c < '0' || c > '9') return 0;
        value += static_cast<uint32_t>(c - '0') << shift;
        shift += 3;
    }
    return value;
}

uint32_t ip_to_long(const char* text) {
    if (!text || !*text || count_dots(text) > 3) return 0;
    uint32_t result = 0;
    const char* s = text;
    for (int component = 0; component < 4; component++) {
        char digits[5];
        int n = 0;
        for (; *s && *s != '.' && *s != ' '; s++) {
            // Other characters inside a component are skipped, not refused, so "1a2" reads as 12.
            if (*s < '0' || *s > '9') continue;
            // More digits than a component can hold make the address invalid, never another value.
            if (n == 4) return 0;
            digits[n++] = *s;
        }
        digits[n] = '\0';
        uint32_t value;
        if (n > 0 && digits[0] == '0') {
            value = octal_component_value(digits);
        } else {
            // Four digits are accepted only with a leading 0, as in "0377"; a decimal component
            // has at most three.
            if (n > 3) return 0;
            value = static_cast<uint32_t>(std::strtoul(digits, nullptr, 10));
        }
        // A larger value would spill into the neighbouring component when shifted. "256" and octal
        // "0400" both stop here.
        if (value > 255) return 0;
        result |= value << (8 * (3 - component));
        if (*s != '.') break;  // a blank or the end closes the address
        s++;
    }
    return result;
}

// ---- Wildcards --------------------------------------------------------------------------------
namespace {
// Folds ASCII letters only; bytes from 128 up are compared exactly, whatever the locale.
inline int fold(int c, int nocase) {
    if (nocase && c >= 'a' && c <= 'z') return c - 'a' + 'A';
    return c;
}
}  // namespace

// Matches the whole text: "*" stands for any run, including none, and "?" for exactly one byte.
// Only the latest star is remembered, since a later star can absorb whatever an earlier one might
// have taken, so no recursion is needed.
int WildcardMatch(const char* text, const char* pattern, int nocase) {
    if (!text || !pattern) return 0;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* star_p = nullptr;
    const unsigned char* star_t = nullptr;

    // Text before the first star must match position by position. If text is left after this loop,
    // p is on a star, so star_p and star_t are set before the fallback below reads them.
    while (*t && *p != '*') {
        if (*p != '?' && fold(*p, nocase) != fold(*t, nocase)) return 0;
        p++;
        t++;
    }
    while (*t) {
        if (*p == '*') {
            if (!*++p) return 1;
            star_p = p;
            star_t = t + 1;
        } else if (*p == '?' || fold(*p, nocase) == fold(*t, nocase)) {
            p++;
            t++;
        } else {
            // On a mismatch the star takes one more byte and the rest is retried. For "aab"
            // against "*ab", the try at the first "a" fails on the second, and the retry from
            // there succeeds.
            p = star_p;
            t = star_t++;
        }
    }
    while (*p == '*') p++;
    return *p == '\0';
}

// ---- Scrambler --------------------------------------------------------------------------------
int32_t scramble_key_sum(const char* key) {
    if (!key || !*key) return 0;
    uint32_t sum = 0;  // wraps for long keys
    for (size_t i = 0; key[i]; i++)
        sum += static_cast<uint32_t>(i) * static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[i])));
    if (sum == 0) return static_cast<signed char>(key[0]);
    return static_cast<int32_t>(sum);
}

// Changes buffer in place. XOR undoes itself, so a second pass restores the bytes if it has the
// same key and rand_mod repeats the same draws. Exactly one draw is used per byte; adding or
// skipping one shifts all later bytes.
void xor_scramble(unsigned char* buffer, size_t length, const char* key) {
    if (!buffer || !key || !*key || length < 1) return;
    size_t key_length = std::strlen(key);
    for (size_t i = 0; i < length; i++) {
        // Past the key's length the index lands on its terminator: later bytes take only the draw.
        unsigned char k = static_cast<unsigned char>(key[key_length % (i + 1)]);
        unsigned char r = static_cast<unsigned char>(rand_mod(254) + 1);
        buffer[i] = static_cast<unsigned char>(buffer[i] ^ k ^ r);
    }
}

// Mixes eight bytes at a time. Full words are loaded in the machine's byte order, so hashes of
// texts of 8 bytes or more differ between little- and big-endian machines. The length is part of
// the seed, so "a" and "a" plus a zero byte start differently.
uint64_t quick_text_hash(const char* text, size_t len) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ len;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        std::memcpy(&w, text + i, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        // Multiplication carries changes only upward, so the shift brings the high bits back down
        // before the next word.
        h ^= h >> 31;
    }
    uint64_t tail = 0;
    if (len >= 8) {
        // For 11 bytes the loop takes 0 to 7 and this takes 3 to 10. Shorter texts are assembled
        // byte by byte instead, because an 8-byte load would read outside them.
        std::memcpy(&tail, text + len - 8, 8);  // the last bytes, overlapping the loop's
    } else {
        for (size_t k = 0; k < len; ++k) tail |= static_cast<uint64_t>(static_cast<unsigned char>(text[k])) << (8 * k);
    }
    h = (h ^ tail) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    return h;
}
