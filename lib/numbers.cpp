// Number texts, bases, readers, numeric helpers and the formatter of doubles.
#include "lib/numbers.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The helpers take int so that callers can pass an unsigned char value; passing plain char could
// give negative codes for bytes above 127.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_blank_tab(int c) { return c == ' ' || c == '\t'; }
// Covers tab, line feed, vertical tab, form feed and carriage return (9 to 13) besides the space,
// a wider set than is_blank_tab or is_space_char accept.
bool is_rt_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* skip_blanks(const char* s) {
    while (is_blank_tab(static_cast<unsigned char>(*s))) ++s;
    return s;
}

// The returned block comes from malloc, so the caller releases it with free. The copy includes the
// terminator, and NULL means the allocation failed.
char* heap_copy(const std::string& s) {
    char* p = static_cast<char*>(malloc(s.size() + 1));
    if (p) memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

}  // namespace

// ---- Tests on texts -----------------------------------------------------------------------------

int is_number_text(const char* text) {
    // Accepts leading blanks, one optional sign and digits with at most one point. "5." and ".5"
    // pass; "+." fails because it holds no digit, and trailing blanks fail too.
    if (!text) return 0;
    const char* s = skip_blanks(text);
    int digits = 0, dots = 0;
    for (const char* p = s; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (is_digit(c)) {
            ++digits;
        } else if (c == '.') {
            if (++dots > 1) return 0;
        } else if (c == '+' || c == '-') {
            // A sign counts only as the first character after the blanks, and a digit or point
            // must follow it.
            if (p != s) return 0;
            if (!is_digit(static_cast<unsigned char>(p[1])) && p[1] != '.') return 0;
        } else {
            return 0;
        }
    }
    return digits > 0;
}

// Like is_number_text but without a point. A lone "+" gets through the loop and is turned down by
// the digit count at the end.
int is_integer_text(const char* text) {
    if (!text) return 0;
    const char* s = skip_blanks(text);
    int digits = 0;
    for (const char* p = s; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (is_digit(c)) ++digits;
        else if ((c == '+' || c == '-') && p == s) continue;
        else return 0;
    }
    return digits > 0;
}

// Requires exactly one point and at least one digit, so "1." passes and "1" does not. Leading
// blanks are not skipped here, unlike in is_number_text.
int is_float_text(const char* text) {
    if (!text) return 0;
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0, dots = 0;
    for (; *p; ++p) {
        if (is_digit(static_cast<unsigned char>(*p))) ++digits;
        else if (*p == '.') ++dots;
        else return 0;
    }
    return digits > 0 && dots == 1;
}

// Checks characters rather than the shape of a number: signs may stand at any position, so "1-2"
// passes, and an empty text passes as well.
int is_numeric_text(const char* text) {
    if (!text) return 0;
    int dots = 0;
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '.') {
            if (p != text && ++dots > 1) return 0;
        } else if (!is_digit(c) && c != '+' && c != '-') {
            return 0;
        }
    }
    return 1;
}

// Shared loop of the character-class tests below. NULL gives 0, but an empty text gives 1 because
// no character fails; callers that need content must test for it themselves.
static int all_chars(const char* text, bool (*ok)(unsigned char)) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if (!ok(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int is_octal_text(const char* text) {
    return all_chars(text, [](unsigned char c) { return c >= '0' && c <= '7'; });
}
int is_binary_text(const char* text) {
    return all_chars(text, [](unsigned char c) { return c == '0' || c == '1'; });
}
int is_xdigit_text(const char* text) {
    return all_chars(text, [](unsigned char c) { return isxdigit(c) != 0; });
}
int is_hex_text(const char* text) {
    return all_chars(text, [](unsigned char c) { return is_hex_digit(c) != 0; });
}
int is_alnum_text(const char* text) {
    // isalnum and isalpha follow the current C locale, so the answer for bytes above 127 can
    // change with it. The unsigned char parameter keeps their argument in the permitted range.
    return all_chars(text, [](unsigned char c) { return isalnum(c) != 0; });
}
int is_alpha_text(const char* text) {
    return all_chars(text, [](unsigned char c) { return isalpha(c) != 0; });
}

// Splits at the first e or E and checks both sides for digits, signs and points, not for their
// order. The exponent side must not be empty, while the side before it may be: "e5" passes.
int is_sci_text(const char* text) {
    if (!text || !*text) return 0;
    auto part = [](unsigned char c) { return is_digit(c) || c == '+' || c == '-' || c == '.'; };
    const char* p = text;
    while (*p && *p != 'e' && *p != 'E') {
        if (!part(static_cast<unsigned char>(*p))) return 0;
        ++p;
    }
    if (!*p) return 0;
    ++p;
    if (!*p) return 0;
    for (; *p; ++p)
        if (!part(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

// Answers 0 for no number, 1 for a whole number or a based one, and 2 for a number with one point:
// "42" gives 1, "-1.5" and ".5" give 2.
int number_text_kind(const char* text) {
    if (!text) return 0;
    const char* p = skip_blanks(text);
    int dots = 0;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '.') {
        ++dots;
        ++p;
    }
    if (!is_digit(static_cast<unsigned char>(*p))) return 0;
    ++p;
    // A base letter after the first digit decides the kind at once if a decimal digit follows it;
    // the rest of the text is not examined. "0x1F" gives 1 here.
    if ((*p == 'b' || *p == 'o' || *p == 'x' || *p == 'X' || *p == 'r') &&
        is_digit(static_cast<unsigned char>(p[1])))
        return 1;
    for (; *p; ++p) {
        if (*p == '.') {
            if (++dots > 1) return 1;
        } else if (!is_digit(static_cast<unsigned char>(*p))) {
            return 0;
        }
    }
    return dots == 1 ? 2 : 1;
}

int is_hex_digit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int is_space_char(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// ---- Readers ----------------------------------------------------------------------------------

static uint64_t read_decimal_wrapping(const char* text) {
    // Unsigned arithmetic makes a number that is too long wrap modulo 2^64 instead of overflowing
    // a signed type. Reading stops at the first non-digit, and a text without digits gives 0.
    if (!text) return 0;
    const char* p = text;
    while (is_rt_space(static_cast<unsigned char>(*p))) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = (*p++ == '-');
    uint64_t v = 0;
    while (is_digit(static_cast<unsigned char>(*p))) v = v * 10u + static_cast<uint64_t>(*p++ - '0');
    // Subtracting from zero in unsigned arithmetic gives the two's complement pattern, which
    // atoi64 and atol32 then view as a signed number.
    return neg ? (0u - v) : v;
}

// Keeps the low 32 bits of the wrapped 64-bit result, so "4294967297" gives 1. Use atol32_clamped
// where a large number should stay at the limit instead.
int32_t atol32(const char* text) {
    return static_cast<int32_t>(static_cast<uint32_t>(read_decimal_wrapping(text)));
}

int64_t atoi64(const char* text) { return static_cast<int64_t>(read_decimal_wrapping(text)); }

int32_t atol32_clamped(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (is_rt_space(static_cast<unsigned char>(*p))) ++p;
    bool neg = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    int64_t v = 0;
    // Once v has passed INT32_MAX further digits are consumed but not added, so v cannot overflow
    // 64 bits. It still ends above the limit, which is what the clamp below needs to see.
    for (; is_digit(static_cast<unsigned char>(*p)); ++p)
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');
    if (neg) v = -v;
    // The sign is applied before clamping, so "-2147483648" arrives exactly at INT32_MIN although
    // its magnitude is one above INT32_MAX.
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// Scans the number itself and hands a cleaned copy to strtod, so forms such as "inf" or
// hexadecimal floats that strtod would take are not read. With "0x10" the result is 0 and *end
// points at the x.
double strtod_text(const char* text, const char** end) {
    // Set before anything is read, so *end equal to text tells the caller that no number was
    // found, even when blanks or a sign were passed.
    if (end) *end = text;
    if (!text) return 0.0;
    const char* p = text;
    while (is_rt_space(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    while (is_digit(static_cast<unsigned char>(*p))) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (is_digit(static_cast<unsigned char>(*p))) ++p, ++digits;
    }
    if (digits == 0) return 0.0;
    std::string copy(start, p);
    // D is accepted as an exponent letter and rewritten as e: "1d5" becomes "1e5". If no digit
    // follows the letter and its sign, the exponent is left unread, so "12e" gives 12 with *end at
    // the e.
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (is_digit(static_cast<unsigned char>(*q))) {
            copy += 'e';
            copy.append(p + 1, q);
            while (is_digit(static_cast<unsigned char>(*q))) copy += *q++;
            p = q;
        }
    }
    if (end) *end = p;
    // The text is now a plain decimal form that every reader reads the same way.
    return strtod(copy.c_str(), nullptr);
}

double atof_text(const char* text) { return strtod_text(text, nullptr); }

// ---- Base conversions ---------------------------------------------------------------------------

char* ltoa_base(int32_t value, char* output, size_t size, int base) {
    // The output is emptied before the size and base are checked, so a refused call leaves an
    // empty text rather than old contents.
    if (!output || size == 0) return output;
    output[0] = '\0';
    // The buffer must hold at least 32 bytes even for a short result; a smaller one is refused
    // outright.
    if (size < 32 || base < 2 || base > 32) return output;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    char tmp[40];
    size_t n = 0;
    // The magnitude is taken in unsigned arithmetic because INT32_MIN has no positive int32_t
    // counterpart; it becomes 2147483648 here.
    uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        tmp[n++] = digits[mag % static_cast<uint32_t>(base)];
        mag /= static_cast<uint32_t>(base);
    } while (mag);
    if (value < 0) tmp[n++] = '-';
    // Negative values in base 2 take up to 34 bytes: a text that does not fit stays empty.
    if (n + 1 > size) return output;
    // The digits were produced lowest first with the sign last, so copying tmp backwards gives the
    // reading order.
    for (size_t i = 0; i < n; ++i) output[i] = tmp[n - 1 - i];
    output[n] = '\0';
    return output;
}

// Reads from the right end towards the left. "0x1F" in base 16 gives 15 + 1 * 16 = 31, and the x
// then ends the loop. Sums beyond 64 bits wrap.
uint64_t base_to_int64(const char* text, int base) {
    if (!text || !*text || base < 2 || base > 16) return 0;
    // X stands at index 16, which is no digit in the permitted bases. It is therefore not skipped
    // as trailing text, but stops the reading as a digit out of range.
    static const char set[] = "0123456789ABCDEFX";
    auto index = [](char c) -> int {
        int u = toupper(static_cast<unsigned char>(c));
        // The test of u is needed because strchr also finds the terminator when asked for a zero
        // character.
        const char* f = u ? strchr(set, u) : nullptr;
        return f ? static_cast<int>(f - set) : -1;
    };
    // Trailing characters outside the set, such as blanks or a line end, are passed over first. A
    // digit too large for the base is in the set, so it ends the reading: "12" in base 2 gives 0.
    ptrdiff_t i = static_cast<ptrdiff_t>(strlen(text)) - 1;
    while (i >= 0 && index(text[i]) < 0) --i;
    uint64_t value = 0, weight = 1;
    for (; i >= 0; --i) {
        int d = index(text[i]);
        if (d < 0 || d >= base) break;
        value += static_cast<uint64_t>(d) * weight;
        weight *= static_cast<uint64_t>(base);
    }
    return value;
}

// Returns a heap text for the caller to free, or NULL for a base outside 2 to 16. 5 in base 2 with
// min_width 8 gives "00000101"; the width pads up to 65 characters and does not shorten a longer
// number.
char* int64_to_base(uint64_t value, int base, int min_width) {
    if (base < 2 || base > 16) return nullptr;
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), digits[value % static_cast<uint64_t>(base)]);
        value /= static_cast<uint64_t>(base);
    } while (value);
    int width = min_width > 65 ? 65 : min_width;
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return heap_copy(s);
}

// The second character is looked at only after the first one matched, so an empty text is not read
// past its terminator.
static const char* skip_hex_prefix(const char* p) {
    if ((p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) || (p[0] == '&' && (p[1] == 'h' || p[1] == 'H')))
        return p + 2;
    return p;
}

// Looks at no more than eight characters after the prefix and ignores what follows them. A
// non-hexadecimal character among those eight makes the result 0, whereas parse_hex64 keeps the
// digits before it: "1G" gives 0 here and 1 there.
uint32_t parse_hex32(const char* text) {
    if (!text) return 0;
    const char* p = skip_hex_prefix(skip_blanks(text));
    uint32_t v = 0;
    for (int i = 0; i < 8 && p[i]; ++i) {
        int d = hex_digit_value(static_cast<unsigned char>(p[i]));
        if (d < 0) return 0;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

uint64_t parse_hex64(const char* text) {
    if (!text) return 0;
    const char* p = skip_hex_prefix(skip_blanks(text));
    uint64_t v = 0;
    int n = 0;
    for (; hex_digit_value(static_cast<unsigned char>(*p)) >= 0; ++p) {
        // A seventeenth digit would push the first one out of the 64 bits, so the result becomes
        // 0. Leading zeros count as digits too.
        if (++n > 16) return 0;
        v = (v << 4) | static_cast<uint64_t>(hex_digit_value(static_cast<unsigned char>(*p)));
    }
    return v;
}

// Takes "0b" or "&b" as a prefix but skips no blanks. A foreign character or more than 64 digits,
// leading zeros included, gives 0 rather than a partial value.
uint64_t parse_binary64(const char* text) {
    if (!text) return 0;
    const char* p = text;
    if ((p[0] == '0' || p[0] == '&') && (p[1] == 'b' || p[1] == 'B')) p += 2;
    uint64_t v = 0;
    int n = 0;
    for (; *p; ++p) {
        if (*p != '0' && *p != '1') return 0;
        if (++n > 64) return 0;
        v = (v << 1) | static_cast<uint64_t>(*p - '0');
    }
    return v;
}

// Writes the n highest bits starting at bit 63, not the lowest ones. The output needs n + 1 bytes,
// 65 at most, and an n of 0 or less gives an empty text.
char* format_binary(uint64_t value, char* output, int n) {
    if (!output) return output;
    if (n > 64) n = 64;  // there are no more bits to show
    int i = 0;
    for (; i < n; ++i) output[i] = ((value >> (63 - i)) & 1u) ? '1' : '0';
    output[i < 0 ? 0 : i] = '\0';
    return output;
}

uint64_t parse_octal64(const char* text) {
    if (!text) return 0;
    const char* p = skip_blanks(text);
    if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O')) p += 2;
    uint64_t v = 0;
    // Stops at 40 digits or the first character that is not octal. 64 bits fill up at 22 digits,
    // so longer numbers wrap.
    for (int n = 0; n < 40 && *p >= '0' && *p <= '7'; ++n, ++p) v = v * 8u + static_cast<uint64_t>(*p - '0');
    return v;
}

// The text ends with a line feed, with or without the "0o" prefix: 8 gives "10" and a line feed.
// The caller frees it.
char* format_octal64(uint64_t value, int prefix) {
    char buf[40];
    snprintf(buf, sizeof buf, prefix ? "0o%" PRIo64 "\n" : "%" PRIo64 "\n", value);
    return heap_copy(buf);
}

// Reads up to three digits after blanks; *count tells how many digits, without the blanks. Three
// digits can reach 511, of which the low eight bits remain: "777" gives 255.
unsigned char octal_to_char(const char* text, int* count) {
    int n = 0;
    unsigned char v = 0;
    if (text) {
        const char* p = skip_blanks(text);
        for (; n < 3 && p[n] >= '0' && p[n] <= '7'; ++n)
            v = static_cast<unsigned char>((v << 3) | (p[n] - '0'));
    }
    if (count) *count = n;
    return v;
}

// The -1 for other characters, the terminator included, is what ends the loops of parse_hex64 and
// parse_hex_byte at the end of a text.
int hex_digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// *count separates a real zero from no digits at all: "00" gives 0 with count 2, "G" gives 0 with
// count 0, and "7G" gives 7 with count 1.
int parse_hex_byte(const char* text, int* count) {
    int n = 0, v = 0;
    if (text) {
        for (; n < 2; ++n) {
            int d = hex_digit_value(static_cast<unsigned char>(text[n]));
            if (d < 0) break;
            v = v * 16 + d;
        }
    }
    if (count) *count = n;
    return v;
}

unsigned char hex_pair_to_byte(char high, char low) {
    unsigned char h = static_cast<unsigned char>(high), l = static_cast<unsigned char>(low);
    // A terminator or a byte above 127 on either side makes the whole result 0. Another character
    // that is no digit only zeroes its own half, so 'G' with '5' gives 5.
    if (h == 0 || l == 0 || h > 127 || l > 127) return 0;
    int a = hex_digit_value(h), b = hex_digit_value(l);
    return static_cast<unsigned char>(((a < 0 ? 0 : a) << 4) | (b < 0 ? 0 : b));
}

// Returns a static buffer that the next call overwrites, so copy the text before converting
// another byte.
const char* byte_to_hex(unsigned char byte) {
    static char buf[3];
    static const char digits[] = "0123456789ABCDEF";
    buf[0] = digits[byte >> 4];
    buf[1] = digits[byte & 15];
    buf[2] = '\0';
    return buf;
}

size_t hex_to_bytes(const char* hex, unsigned char* output, size_t output_size) {
    if (!hex || !output) return 0;
    size_t len = strlen(hex);
    // Room for every byte and the terminator, an odd last digit included.
    if (len < 2 || output_size < (len + 1) / 2 + 1) return 0;
    size_t n = 0;
    // With an odd length the last pair takes in the terminator, for which hex_pair_to_byte gives
    // 0: "ABC" becomes the bytes AB and 00. The zero written after the loop is not part of the
    // returned count.
    for (size_t i = 0; i < len; i += 2) output[n++] = hex_pair_to_byte(hex[i], hex[i + 1]);
    output[n] = 0;
    return n;
}

char* bytes_to_hex(const unsigned char* data, size_t length, char* output, size_t max_bytes) {
    if (!output) return output;
    // max_bytes limits the input bytes, not the output characters, so the output must have room
    // for 2 * n + 1.
    size_t n = length < max_bytes ? length : max_bytes;
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n && data; ++i) {
        output[2 * i] = digits[data[i] >> 4];
        output[2 * i + 1] = digits[data[i] & 15];
    }
    output[data ? 2 * n : 0] = '\0';
    return output;
}

// Codes run from 1 to 15 and fit in four bits. 0 is kept for "cannot be packed", which lets
// BitUnPack tell an empty half from the digit '0', whose code is 1.
static int pack_code(char c) {
    if (c >= '0' && c <= '9') return c - '0' + 1;
    switch (c) {
        case '+': return 11;
        case ',': return 12;
        case '-': return 13;
        case '.': return 14;
        case ' ': return 15;
        default: return 0;
    }
}

static char unpack_code(int code) {
    // The order must mirror pack_code; index 0 is a filler that the range check keeps from being
    // returned.
    static const char chars[] = "?0123456789+,-. ";
    return code >= 1 && code <= 15 ? chars[code] : '\0';
}

// Puts two characters in a byte, the first in the high half: "123" becomes 23 40 in hexadecimal.
// The high half holds a code of at least 1, so no packed byte is zero and the result can end with
// a terminator.
char* BitPack(const char* text, int max_length) {
    if (!text || !*text) return nullptr;
    size_t len = strlen(text);
    // Here max_length counts characters of text, while in BitUnPack it counts packed bytes. A
    // value below 1 means no limit in both.
    if (max_length >= 1 && static_cast<size_t>(max_length) < len) len = static_cast<size_t>(max_length);
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        int code = pack_code(text[i]);
        // Packing ends at the first character without a code and keeps what came before it; if
        // that is nothing, the result is an empty text, not NULL.
        if (!code) break;
        if (i % 2 == 0) out += static_cast<char>(code << 4);
        else out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) | code);
    }
    return heap_copy(out);
}

char* BitUnPack(const char* packed, int max_length) {
    if (!packed) return nullptr;
    std::string out;
    for (size_t i = 0; packed[i] && (max_length < 1 || i < static_cast<size_t>(max_length)); ++i) {
        // Going through unsigned char keeps the shift by four from carrying a sign into the code
        // for bytes above 127.
        unsigned char b = static_cast<unsigned char>(packed[i]);
        char hi = unpack_code(b >> 4), lo = unpack_code(b & 15);
        if (hi) out += hi;
        if (lo) out += lo;
    }
    return heap_copy(out);
}

// Moves the lowest bit of value into r, eight times over: 06 becomes 60 in hexadecimal. The wider
// versions reverse each half and exchange the halves.
uint8_t reverse_bits8(uint8_t value) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i, value = static_cast<uint8_t>(value >> 1))
        r = static_cast<uint8_t>((r << 1) | (value & 1u));
    return r;
}
uint16_t reverse_bits16(uint16_t value) {
    return static_cast<uint16_t>((reverse_bits8(static_cast<uint8_t>(value)) << 8) |
                                 reverse_bits8(static_cast<uint8_t>(value >> 8)));
}
uint32_t reverse_bits32(uint32_t value) {
    return (static_cast<uint32_t>(reverse_bits16(static_cast<uint16_t>(value))) << 16) |
           reverse_bits16(static_cast<uint16_t>(value >> 16));
}
uint64_t reverse_bits64(uint64_t value) {
    return (static_cast<uint64_t>(reverse_bits32(static_cast<uint32_t>(value))) << 32) |
           reverse_bits32(static_cast<uint32_t>(value >> 32));
}

// ---- Numeric routines ---------------------------------------------------------------------------

uint64_t fib(int64_t n) {
    // The 93rd number is the largest that fits in 64 unsigned bits; from 94 on the answer is 0. A
    // negative n passes this test and gives 1 on the next line.
    if (n == 0 || n >= 94) return 0;
    if (n < 2) return 1;
    uint64_t a = 1, b = 1;
    for (int64_t i = 3; i <= n; ++i) {
        uint64_t c = a + b;
        a = b;
        b = c;
    }
    return b;
}

// The table is filled by the first call and holds the numbers 0 to 80. Larger n continue from its
// last two entries, and past 93 the sums wrap, where fib gives 0.
uint64_t fib_cached(int64_t n) {
    static uint64_t table[81];
    static bool ready = false;
    if (!ready) {
        table[0] = 0;
        table[1] = 1;
        for (int i = 2; i <= 80; ++i) table[i] = table[i - 1] + table[i - 2];
        ready = true;
    }
    if (n < 0) return fib(n);  // no table entry below 0
    if (n <= 80) return table[n];
    uint64_t a = table[79], b = table[80];
    for (int64_t i = 81; i <= n; ++i) {
        uint64_t c = a + b;
        a = b;
        b = c;
    }
    return b;
}

// Computes the two smaller results anew at each step, so the number of calls grows exponentially
// with n; fib gives the same values for n from 0 to 93 in a simple loop.
uint64_t fib_recursive(int64_t n) {
    if (n < 1) return 0;
    if (n <= 2) return 1;
    return fib_recursive(n - 1) + fib_recursive(n - 2);
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Places below 1 round to a whole
// number.
double Round(double value, int places) {
    if (value == 0.0 || std::isnan(value)) return value;
    double m = places < 1 ? 1.0 : std::pow(10.0, places);
    double scaled = value * m;
    if (!std::isfinite(scaled) || !std::isfinite(m)) return value;  // too many places to matter
    double ip;
    // The halves are judged on the scaled binary value: 1.005 * 100 comes out just below 100.5, so
    // two places give 1.0. modf gives the fraction the sign of the value, hence the separate test
    // against -0.5.
    double fp = std::modf(scaled, &ip);
    if (value >= 0) {
        if (fp >= 0.5) ip += 1.0;
    } else if (fp <= -0.5) {
        ip -= 1.0;
    }
    return ip / m;
}

// Cuts towards zero, so -2.7 gives -2, and frac_part then returns about -0.7 with the sign of the
// value.
double Integral(double value) {
    double ip;
    std::modf(value, &ip);
    return ip;
}

double frac_part(double value) { return value - Integral(value); }

// NaN fails both comparisons and gives 0, as zero does.
int sign_of(double value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int64_t fix_int64(double value) {
    if (std::isnan(value)) return 0;
    // Converting a double outside the int64_t range is undefined, so both ends are caught first.
    // The bound is 2^63 because INT64_MAX itself has no exact double; values from there on give
    // INT64_MAX.
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

double sqr(double value) { return value * value; }
double abs_double(double value) { return std::fabs(value); }

int significant_digits(double value) {
    std::string s;
    // The first call with no buffer only measures the text; the second one fills it, with one
    // extra byte for the terminator.
    int n = format_double(nullptr, 0, "%.15f", value);
    if (n < 0) return 0;
    s.resize(static_cast<size_t>(n) + 1);
    format_double(s.data(), s.size(), "%.15f", value);
    s.resize(static_cast<size_t>(n));
    // Leading zeros and the point are passed over, while trailing zeros count: 0.25 leaves
    // "250000000000000" and gives 15, 0.05 gives 14.
    size_t i = 0;
    while (i < s.size() && (s[i] == '0' || s[i] == '.')) ++i;
    return static_cast<int>(s.size() - i);
}

void multiply_parts(double a, double b, int64_t* integer_out, int64_t* fraction_out) {
    double ia, ib;
    double fa = std::modf(a, &ia), fb = std::modf(b, &ib);
    double i1, i2, i3;
    // Multiplies out (ia + fa) * (ib + fb) and passes the fraction of each partial product on to
    // the next. For 2.5 * 1.5 the whole parts are 2 + 1 + 0 + 0 = 3 and the last fraction is 0.75.
    double r1 = std::modf(ia * fb, &i1);
    double r2 = std::modf(ib * fa + r1, &i2);
    double r3 = std::modf(fa * fb + r2, &i3);
    // The parts are summed as unsigned numbers so that an overflow wraps instead of being
    // undefined; a sum that ends up negative then sets both results to 0.
    uint64_t sum = static_cast<uint64_t>(fix_int64(ia * ib)) + static_cast<uint64_t>(fix_int64(i1)) +
                   static_cast<uint64_t>(fix_int64(i2)) + static_cast<uint64_t>(fix_int64(i3));
    int64_t whole = static_cast<int64_t>(sum);
    // Scales the fraction to an integer by the digit count of its 15-place text: 0.75 has 15
    // digits and gives 750000000000000.
    int64_t frac = fix_int64(r3 * std::pow(10.0, significant_digits(r3)));
    if (whole < 0) whole = frac = 0;
    if (integer_out) *integer_out = whole;
    if (fraction_out) *fraction_out = frac;
}

int64_t power64(int64_t base, int64_t exponent) {
    if (exponent == 0) return 1;
    // A negative exponent gives the base unchanged, just as exponent 1 does.
    if (exponent < 0 || exponent == 1) return base;
    // Squaring gives the same wrapped product as repeated multiplication, in log time.
    uint64_t result = 1, b = static_cast<uint64_t>(base);
    uint64_t e = static_cast<uint64_t>(exponent);
    // Each set bit of the exponent multiplies in the current square. For 3 to the 5th (binary 101)
    // result becomes 3, b goes through 9 to 81, and 3 * 81 = 243.
    while (e) {
        if (e & 1u) result *= b;
        b *= b;
        e >>= 1;
    }
    return static_cast<int64_t>(result);
}

void swap64(int64_t* a, int64_t* b) {
    if (!a || !b) return;
    int64_t t = *a;
    *a = *b;
    *b = t;
}

int64_t abs64(int64_t value) {
    // INT64_MIN has no positive counterpart in 64 bits and negating it would overflow, so it gives
    // 0.
    if (value == INT64_MIN) return 0;
    return value < 0 ? -value : value;
}

// Has the signature of a qsort comparison and orders ascending. Comparing instead of subtracting
// keeps small differences from being cut to 0; NaN counts as equal to everything, so keep it out
// of data to be sorted.
int double_difference(const void* a, const void* b) {
    double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- Thousands separators -----------------------------------------------------------------------

char* format_thousands(const char* text, char* output, int decimals, char separator, int group,
                       int sign_flag) {
    // Only a NULL output or a result over 100 characters gives NULL; an empty text or a group
    // below 1 gives the empty output. "1234567.891" with 2 decimals, ',' and group 3 becomes
    // "1,234,567.89".
    if (!output) return nullptr;
    output[0] = '\0';
    if (!text || !*text || group < 1) return output;
    const char* s = skip_blanks(text);
    if (!*s) return output;
    if (decimals < 0) decimals = 0;
    std::string copy;
    if (sign_flag && *s != '-' && *s != '+') copy = "+";
    copy += s;
    if (copy.size() > 255) copy.resize(255);

    // Without a point dot is npos, and the substr below then takes the whole text as the integer
    // part.
    size_t dot = copy.find('.');
    std::string ip = copy.substr(0, dot);
    size_t a = ip.find_first_not_of(" \t"), b = ip.find_last_not_of(" \t");
    ip = a == std::string::npos ? std::string() : ip.substr(a, b - a + 1);
    std::string sign;
    // The sign is taken off before the digits are counted, so that it neither fills a group nor
    // gets a separator behind it.
    if (!ip.empty() && (ip[0] == '-' || ip[0] == '+')) {
        sign = ip.substr(0, 1);
        ip.erase(0, 1);
    }
    std::string result;
    if (static_cast<int>(ip.size()) > group) {
        std::string grouped;
        int count = 0;
        // Works from the last digit to the first and puts a separator in front of each completed
        // group. As this happens before the next digit is added, no separator ends up at the left
        // edge.
        for (size_t i = ip.size(); i-- > 0;) {
            if (count && count % group == 0) grouped.insert(grouped.begin(), separator);
            grouped.insert(grouped.begin(), ip[i]);
            ++count;
        }
        result = sign + grouped;
        // Decimals are cut, not rounded, and missing ones are not filled up. With decimals 0 the
        // point itself stays, in this branch and in the one below.
        if (dot != std::string::npos) result += "." + copy.substr(dot + 1, static_cast<size_t>(decimals));
    } else {
        result = copy;
        if (dot != std::string::npos && result.size() > dot + 1 + static_cast<size_t>(decimals))
            result.resize(dot + 1 + static_cast<size_t>(decimals));
    }
    // The output was emptied at the start and stays empty here. The buffer therefore needs 101
    // bytes for the longest accepted result.
    if (result.size() > 100) return nullptr;
    memcpy(output, result.c_str(), result.size() + 1);
    return output;
}

char* format_thousands_static(const char* text, int decimals, char separator, int group, int sign_flag) {
    // One buffer serves this function and format_thousands_int, so a call to either overwrites the
    // text the other returned.
    static char buf[256];
    return format_thousands(text, buf, decimals, separator, group, sign_flag);
}

char* format_thousands_int(int32_t value, int decimals, char separator, int group, int sign_flag) {
    char num[16];
    snprintf(num, sizeof num, "%" PRId32, value);
    return format_thousands_static(num, decimals, separator, group, sign_flag);
}

// ---- The formatter of doubles -------------------------------------------------------------------
// The Windows run-time turns a double into at most 17 significant digits, then rounds that digit
// string half up at the requested place, padding with zeros. Special values are the digit strings
// "1#INF", "1#QNAN", "1#SNAN" and "1#IND" with the point after the first character, and go
// through the same rounding (so "%.2f" of infinity is "1.#J").

namespace {

// 123.45 is held as d "12345" with decpt 3; 0.004 has d "4" and decpt -2. The sign is kept
// outside.
struct Digits {
    std::string d;  // significant digits
    int decpt;      // value = 0.d * 10^decpt
};

Digits make_digits(double v, bool* negative) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    *negative = (bits >> 63) != 0;
    if (std::isinf(v)) return {"1#INF", 1};
    if (std::isnan(v)) {
        // Tells NaNs apart by their bits: the negative quiet NaN without further payload is
        // "1#IND", and otherwise the top mantissa bit separates quiet from signalling.
        if (bits == 0xFFF8000000000000ull) return {"1#IND", 1};
        return {(bits & 0x0008000000000000ull) ? "1#QNAN" : "1#SNAN", 1};
    }
    if (v == 0.0) return {"0", 1};
    char buf[40];
    snprintf(buf, sizeof buf, "%.16e", std::fabs(v));
    Digits r;
    // The text has the form d.dddddddddddddddde+xx: the digit before the point, 16 digits from
    // offset 2 and the exponent from offset 19. One is added to the exponent because Digits puts
    // the point before the first digit.
    r.d += buf[0];
    r.d.append(buf + 2, 16);
    r.decpt = atoi(buf + 19) + 1;
    while (r.d.size() > 1 && r.d.back() == '0') r.d.pop_back();
    return r;
}

// Keeps ndigits characters (zero padded), rounding up when the next one is '5' or above.
void round_digits(Digits& g, int ndigits) {
    // The rounding position lies at least one place left of the first digit, so the value rounds
    // to nothing: 0.004 with "%.1f" asks for -1 digits and prints 0.0.
    if (ndigits < 0) {
        g.d = "0";
        return;
    }
    std::string s = "0" + g.d;  // room for a carry
    s.resize(static_cast<size_t>(ndigits) + 2, '0');
    char next = s[static_cast<size_t>(ndigits) + 1];
    s.resize(static_cast<size_t>(ndigits) + 1);
    // The comparison is by character code, so the letters of the special values round up too. A
    // run of nines carries into the extra zero in front: "99" cut to one digit becomes "10" with
    // decpt raised by one, so d is then one digit longer than asked for.
    if (next >= '5') {
        size_t i = s.size() - 1;
        while (s[i] == '9') s[i--] = '0';
        ++s[i];
    }
    if (s[0] != '0') {
        ++g.decpt;
        g.d = s;
    } else {
        g.d = s.substr(1);
    }
}

// Positions outside the digits read as '0'. This supplies the padding at the end and, for negative
// positions, the zeros between the point and the first digit of a small number.
char digit_at(const Digits& g, int i) {
    return i >= 0 && static_cast<size_t>(i) < g.d.size() ? g.d[static_cast<size_t>(i)] : '0';
}

// Takes g by value, so rounding leaves the caller's digits alone. 0.125 with precision 2 has decpt
// 0, keeps two digits of "125" and gives "0.13".
std::string fixed_form(Digits g, int precision, bool hash, bool zero) {
    // The digits before the point are added to the precision because round_digits counts from the
    // first significant digit.
    if (!zero) round_digits(g, g.decpt + precision);
    std::string out;
    if (zero || g.decpt <= 0) out += '0';
    else
        for (int i = 0; i < g.decpt; ++i) out += digit_at(g, i);
    if (precision > 0 || hash) out += '.';
    for (int i = 0; i < precision; ++i) out += zero ? '0' : digit_at(g, g.decpt + i);
    return out;
}

// rounded tells that the caller has already cut the digits, as the g conversion does. 12345 with
// precision 2 gives "1.23e+004".
std::string exp_form(Digits g, int precision, bool hash, bool zero, char e, bool rounded = false) {
    if (!zero && !rounded) round_digits(g, precision + 1);
    std::string out(1, digit_at(g, 0));
    if (precision > 0 || hash) out += '.';
    for (int i = 1; i <= precision; ++i) out += digit_at(g, i);
    int x = zero ? 0 : g.decpt - 1;
    char buf[16];
    // The exponent is padded to three digits, the older Windows form, where other C libraries
    // write two.
    snprintf(buf, sizeof buf, "%c%c%03d", e, x < 0 ? '-' : '+', x < 0 ? -x : x);
    return out + buf;
}

void crop_zeros(std::string& s) {
    size_t dot = s.find('.');
    if (dot == std::string::npos) return;
    // The zeros to drop end before the exponent, if there is one, so "1.50e+010" becomes
    // "1.5e+010" and keeps the zeros of the exponent.
    size_t e = s.find_first_of("eE", dot);
    size_t end = e == std::string::npos ? s.size() : e;
    size_t i = end;
    while (i > dot + 1 && s[i - 1] == '0') --i;
    // If nothing is left after the point, the point goes as well: "2.000" becomes "2".
    if (i == dot + 1) --i;
    s.erase(i, end - i);
}

}  // namespace

int format_double(char* buf, size_t size, const char* fmt, double value) {
    // The buffer is emptied first, so it holds an empty text after an error or when the result
    // does not fit.
    if (buf && size) buf[0] = '\0';
    if (!fmt) return -1;
    std::string out;
    bool seen = false;
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // One value is passed, so a second conversion is an error; "%%" does not count as one.
        if (seen) return -1;
        seen = true;
        ++p;
        bool left = false, plus = false, space = false, hash = false, zeropad = false;
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '+') plus = true;
            else if (*p == ' ') space = true;
            else if (*p == '#') hash = true;
            else if (*p == '0') zeropad = true;
            else break;
        }
        size_t width = 0;
        while (is_digit(static_cast<unsigned char>(*p))) {
            width = width * 10 + static_cast<size_t>(*p++ - '0');
            // The limit keeps the number from overflowing while it is read and bounds the memory
            // the result can take.
            if (width > 100000) return -1;
        }
        int precision = 6;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (is_digit(static_cast<unsigned char>(*p))) {
                precision = precision * 10 + (*p++ - '0');
                if (precision > 100000) return -1;
            }
        }
        if (*p == 'l' || *p == 'L') ++p;
        char conv = *p;
        // The test of conv comes first because strchr would find the terminator in the list. A "*"
        // for width or precision also ends here with -1.
        if (!conv || !strchr("eEfFgG", conv)) return -1;
        ++p;

        bool negative;
        Digits g = make_digits(value, &negative);
        bool zero = g.d == "0";
        std::string body;
        if (conv == 'f' || conv == 'F') {
            body = fixed_form(g, precision, hash, zero);
        } else if (conv == 'e' || conv == 'E') {
            body = exp_form(g, precision, hash, zero, conv == 'e' ? 'e' : 'E');
        } else {
            if (precision == 0) precision = 1;
            // Rounding must come before the magnitude is taken, since a carry can change the form:
            // 999999.5 with "%g" rounds to 1000000, whose magnitude 6 reaches the precision 6 and
            // gives "1e+006".
            if (!zero) round_digits(g, precision);
            int magnitude = zero ? 0 : g.decpt - 1;
            if (magnitude < -4 || magnitude >= precision)
                body = exp_form(g, precision - 1, hash, zero, conv == 'g' ? 'e' : 'E', true);
            else
                body = fixed_form(g, precision - 1 - magnitude, hash, zero);
            if (!hash) crop_zeros(body);
        }
        // The sign comes from the sign bit, so negative zero prints with a minus.
        std::string sign = negative ? "-" : (plus ? "+" : (space ? " " : ""));
        size_t len = sign.size() + body.size();
        // Zeros go between sign and number, blanks before the sign: "%08.2f" of -1.5 gives
        // "-0001.50". The left flag wins over zero padding.
        if (len < width) {
            if (left) body.append(width - len, ' ');
            else if (zeropad) body.insert(0, width - len, '0');
            else sign.insert(0, width - len, ' ');
        }
        out += sign + body;
    }
    if (!seen) return -1;
    // A missing or too small buffer still yields the full length without the terminator, so a
    // caller can measure first and call again with one byte more.
    if (!buf || out.size() + 1 > size) return static_cast<int>(out.size());
    memcpy(buf, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}
