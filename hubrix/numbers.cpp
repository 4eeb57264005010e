// Number conversion and bit operations: hexadecimal, binary, octal and bases 2-16, shifts and
// rotations of 8, 16 and 32 bits, rounding helpers, thousands grouping, Roman numerals, the number
// classifier and the nibble packing. Integer arguments count by their own width (Byte, Integer).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/dates.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace hubrix {

namespace {

// The position of a character is its digit value. Bases up to 16 use the first sixteen; the final
// X has the value 16, which no accepted base allows, so in ConvBase the x of "0x1F" ends the
// number.
const char digit_alphabet[] = "0123456789ABCDEFX";

bool empty(const char* s) { return !s || !*s; }
// Negative and large arguments wrap: -1 counts as 255 and 256 as 0.
uint8_t low8(int32_t v) { return static_cast<uint8_t>(v); }
uint16_t u16(int32_t v) { return static_cast<uint16_t>(v); }

const char* skip_blanks_tabs(const char* p) {
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

// "&h" or "0x", either case.
const char* skip_hex_prefix(const char* p) {
    // The second character is read after the first has matched, so an empty text is handled
    // without reading past its terminator.
    if ((p[0] == '&' && (p[1] == 'h' || p[1] == 'H')) || (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) return p + 2;
    return p;
}

// Up to max hex digits after blanks and a prefix, cut at the first other character.
uint32_t read_hex(const char* text, int max) {
    if (empty(text)) return 0;
    const char* p = skip_hex_prefix(skip_blanks_tabs(text));
    uint32_t v = 0;
    // max counts digits after the prefix. Callers pass at most 8, which is as much as 32 bits
    // hold. The terminator is not a hex digit and ends the loop.
    for (int i = 0; i < max; i++) {
        int d = hex_digit_value(static_cast<unsigned char>(p[i]));
        if (d < 0) break;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

int hex_or_255(char c) {
    int d = hex_digit_value(static_cast<unsigned char>(c));
    // An invalid character counts as 255 instead of stopping the conversion; HexToChar builds its
    // result on this.
    return d < 0 ? 255 : d;
}

std::string hex_of(const unsigned char* data, size_t n, int width) {
    std::string out;
    out.reserve(n * 2 + (width > 0 ? n / static_cast<size_t>(width) * 2 : 0));
    for (size_t i = 0; i < n; i++) {
        // The break goes before a byte, not after one, so the text does not end with an empty
        // line. The width counts bytes: five bytes at width 2 give lines of 4, 4 and 2 characters.
        if (width > 0 && i > 0 && i % static_cast<size_t>(width) == 0) out += "\r\n";
        out += byte_to_hex(data[i]);
    }
    return out;
}

// The bytes that pairs of hex characters encode, with the trace line of each.
std::string bytes_of_hex(const char* hex, size_t length) {
    std::string out;
    // A single character left at the end is ignored, though the callers refuse odd lengths
    // beforehand.
    for (size_t i = 0; i + 1 < length; i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        unsigned char b = static_cast<unsigned char>(HexToChar(pair));
        WriteF("%i: %2.2s => [%c]\n", static_cast<int>(i / 2), pair, b);
        out += static_cast<char>(b);
    }
    return out;
}

std::string digits_in_base(uint64_t value, int base) {
    std::string s;
    // The body runs at least once, so 0 gives "0" and not an empty text. The lowest digit comes
    // first, hence the insertion at the front. The base must be 2 to 16, which the callers check.
    do {
        s.insert(s.begin(), digit_alphabet[value % static_cast<uint64_t>(base)]);
        value /= static_cast<uint64_t>(base);
    } while (value);
    return s;
}

std::string bits(uint32_t value, int n) {
    std::string s;
    // The highest bit comes first. n must not exceed 32, because a shift by 32 or more is
    // undefined.
    for (int i = n - 1; i >= 0; i--) s += (value >> i) & 1u ? '1' : '0';
    return s;
}

// Thousands grouping of a number text; false when the integer part would need over 100 characters.
bool group_number(const char* text, char separator, std::string* out) {
    const char* p = skip_blanks_tabs(text);
    out->clear();
    // A blank text succeeds with an empty result.
    if (!*p) return true;
    std::string s = p;
    size_t dot = s.find('.');
    // Without a dot the whole text is the integer part and rest stays empty.
    std::string whole = s.substr(0, dot), rest = dot == std::string::npos ? "" : s.substr(dot);
    size_t a = whole.find_first_not_of(' '), b = whole.find_last_not_of(' ');
    whole = a == std::string::npos ? "" : whole.substr(a, b - a + 1);
    std::string sign;
    if (!whole.empty() && (whole[0] == '-' || whole[0] == '+')) {
        sign = whole.substr(0, 1);
        whole.erase(0, 1);
    }
    // With three characters or fewer there is nothing to group, so the text is returned as it
    // came, sign included.
    if (whole.size() <= 3) {
        *out = s;
        return true;
    }
    std::string grouped;
    for (size_t i = 0; i < whole.size(); i++) {
        // A separator goes in wherever the characters still to come are a multiple of three. For
        // 1234567 that is at i = 1, with six left, and at i = 4, with three left: 1,234,567.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += separator;
        grouped += whole[i];
    }
    if (sign.size() + grouped.size() > 100) return false;
    *out = sign + grouped + rest;
    return true;
}

int roman_rank(char c) {
    const char* p = strchr("IVXLCDM", c);
    return c && p ? static_cast<int>(p - "IVXLCDM") : -1;
}

}  // namespace

// ---- Hexadecimal ----------------------------------------------------------------------------------

BSTR CharToHex(int32_t value) { return bstr_of(byte_to_hex(low8(value))); }

BSTR IntToHex(int32_t value) {
    char buffer[8];
    // At least four digits from the low 16 bits: -1 gives FFFF and 65536 gives 0000.
    snprintf(buffer, sizeof buffer, "%04X", u16(value));
    return bstr_of(buffer);
}

BSTR LongToHex(double value) {
    // A value that 32 bits cannot hold is refused rather than shown as a different number.
    if (std::isnan(value) || value > 4294967295.0 || value < -2147483648.0) return nullptr;
    char buffer[12];
    snprintf(buffer, sizeof buffer, "%08X", static_cast<uint32_t>(fix_int64(value)));
    return bstr_of(buffer);
}

uint8_t HexToChar(const char* text) {
    if (!text) return 0;
    // Blanks are not skipped here, unlike in read_hex.
    const char* p = skip_hex_prefix(text);
    if (!p[0]) return 0;
    if (!p[1]) return static_cast<uint8_t>(hex_or_255(p[0]));
    // At most two characters are used. An invalid one counts as 255, and the sum is cut to a byte:
    // "G1" gives (255 * 16 + 1) % 256 = 241.
    return static_cast<uint8_t>((hex_or_255(p[0]) * 16 + hex_or_255(p[1])) % 256);
}

// Results above 7FFF come back negative: "FFFF" gives -1.
int16_t HexToInt(const char* text) { return static_cast<int16_t>(static_cast<uint16_t>(read_hex(text, 4))); }
// The value stays unsigned: "FFFFFFFF" gives 4294967295.
double HexToLong(const char* text) { return static_cast<double>(read_hex(text, 8)); }

double HexToDouble(const char* text) {
    if (empty(text)) return 0;
    size_t n = strlen(text);
    if (n > 16) return 0;
    // Up to 8 characters give an unsigned value. Longer texts are read as signed 64 bits, so
    // sixteen F characters give -1.
    if (n <= 8) return HexToLong(text);
    std::string high(text, n - 8);
    // The last 8 characters are the low half and those before them the high half: "100000000"
    // splits into "1" and "00000000" and gives 4294967296.
    uint64_t v = (static_cast<uint64_t>(read_hex(high.c_str(), 8)) << 32) | read_hex(text + n - 8, 8);
    // A double has 53 significant bits, so larger values can lose their lowest digits.
    return static_cast<double>(static_cast<int64_t>(v));
}

BSTR StrToHex(const BSTR data, int32_t length, int32_t line_width) {
    if (!data) return nullptr;
    bool live = ole_is_live_bstr(data);
    // A length of 0 means the whole text. For a live BSTR that is its stored length, embedded
    // zeros included; for other memory it runs up to the terminator. If a length is given for
    // other memory, the caller must make sure that many bytes can be read.
    if (length == 0) length = live ? static_cast<int32_t>(SysStringByteLen(data)) : static_cast<int32_t>(strnlen(data, 0x7FFFFFFF));
    if (length <= 0) return nullptr;
    // Never past the end of a string this library made.
    if (live && static_cast<uint32_t>(length) > SysStringByteLen(data)) length = static_cast<int32_t>(SysStringByteLen(data));
    std::string hex = hex_of(reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(length), low16(line_width));
    return bstr_of(hex.data(), hex.size());
}

BSTR StringToHex(const char* text) {
    if (empty(text)) return nullptr;
    std::string hex = hex_of(reinterpret_cast<const unsigned char*>(text), strlen(text), 0);
    return bstr_of(hex.data(), hex.size());
}

BSTR HexToStr(const char* hex_text, int32_t maximum_length) {
    if (empty(hex_text)) return nullptr;
    size_t n = strlen(hex_text);
    // The limit counts hex characters, not bytes: "41424344" with a limit of 4 gives "AB".
    if (maximum_length > 0 && static_cast<size_t>(maximum_length) <= n) n = static_cast<size_t>(maximum_length);
    // Tested after the cut, so an odd limit within the text is refused as well.
    if (n < 2 || n % 2) return nullptr;
    std::string bytes = bytes_of_hex(hex_text, n);
    // The size is passed explicitly because "00" decodes to a zero byte that would otherwise end
    // the text.
    return bstr_of(bytes.data(), bytes.size());
}

namespace {
// The bytes of a one-dimensional byte array, whatever its lower bound.
bool array_bytes(SAFEARRAY** array, std::string* out) {
    if (!array || !*array) return false;
    SAFEARRAY* a = *array;
    if (a->cDims != 1 || a->cbElements != 1 || !a->pvData || sa_count(a) == 0) return false;
    out->assign(static_cast<const char*>(a->pvData), sa_count(a));
    return true;
}
bool replace_array(SAFEARRAY** array, const std::string& bytes) {
    // Expects an array that array_bytes has already accepted. The lower bound carries over to the
    // new array, so the caller's first index stays the same.
    int32_t lower = sa_lower(*array);
    SAFEARRAY* fresh = SafeArrayCreateVector(VT_UI1, lower, static_cast<uint32_t>(bytes.size()));
    // The old array is destroyed after the new one exists, so a failed allocation leaves the
    // caller's data in place.
    if (!fresh) return false;
    if (!bytes.empty()) memcpy(fresh->pvData, bytes.data(), bytes.size());
    SafeArrayDestroy(*array);
    *array = fresh;
    return true;
}
}  // namespace

int16_t StrToHexB(SAFEARRAY** byte_array, int32_t count, int32_t line_width) {
    std::string bytes;
    if (!array_bytes(byte_array, &bytes)) return VB_FALSE;
    // A count of 0 or less, or one past the end, means all the bytes.
    if (count > 0 && static_cast<size_t>(count) < bytes.size()) bytes.resize(static_cast<size_t>(count));
    std::string hex = hex_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), low16(line_width));
    // The caller's array is replaced by one holding a hex character in each element, so 3 bytes
    // without line breaks become 6 elements.
    return vb_bool(replace_array(byte_array, hex));
}

int16_t HexToStrB(SAFEARRAY** byte_array) {
    std::string hex;
    // An odd or too short input is refused before anything is replaced.
    if (!array_bytes(byte_array, &hex) || hex.size() < 2 || hex.size() % 2) return VB_FALSE;
    return vb_bool(replace_array(byte_array, bytes_of_hex(hex.data(), hex.size())));
}

// ---- Bases, binary and octal ----------------------------------------------------------------------

BSTR BaseConv(int32_t value, int32_t base, int32_t width) {
    int16_t b = low16(base), w = low16(width);
    if (b < 2 || b > 16) return nullptr;
    // Negative numbers are shown as their unsigned 32-bit pattern: -1 in base 16 gives FFFFFFFF.
    std::string s = digits_in_base(static_cast<uint32_t>(value), b);
    if (w > 33) w = 33;
    // The width pads but does not cut: 5 in base 2 with width 8 gives 00000101, and a longer
    // number keeps all its digits.
    if (w > static_cast<int>(s.size())) s.insert(0, static_cast<size_t>(w) - s.size(), '0');
    return bstr_of(s.c_str());
}

BSTR BaseConvDouble(double value, int32_t base) {
    int16_t b = low16(base);
    // Written as !(value >= 0) so that NaN is refused too. The upper limit is 2^52 - 1; the cast
    // below drops any fraction.
    if (b < 2 || b > 16 || !(value >= 0) || value > 4503599627370495.0) return nullptr;
    return bstr_of(digits_in_base(static_cast<uint64_t>(value), b).c_str());
}

int32_t ConvBase(const char* text, int32_t base) {
    int16_t b = low16(base);
    if (empty(text) || b < 2 || b > 16) return 0;
    auto value_of = [](char c) {
        const char* p = strchr(digit_alphabet, toupper_ascii(static_cast<unsigned char>(c)));
        // strchr would match the terminator for the character 0, so c is tested as well.
        return c && p ? static_cast<int>(p - digit_alphabet) : -1;
    };
    // The text is read from its right end, after characters that are no digits at all have been
    // passed over: "12H" in base 16 gives 18.
    int64_t i = static_cast<int64_t>(strlen(text)) - 1;
    while (i >= 0 && value_of(text[i]) < 0) i--;
    uint64_t sum = 0, weight = 1;
    for (; i >= 0; i--) {
        int d = value_of(text[i]);
        // The first character that is no digit of this base ends the number, and what was summed
        // to its right is the result.
        if (d < 0 || d >= b) break;
        if (d && weight > 0xFFFFFFFFull) return 0;  // a digit past 32 bits: the value does not fit
        sum += static_cast<uint64_t>(d) * weight;
        if (sum > 0xFFFFFFFFull) return 0;
        // The weight stops growing once it is past 32 bits, so a long run of leading zeros cannot
        // overflow it.
        if (weight <= 0xFFFFFFFFull) weight *= static_cast<uint64_t>(b);
    }
    // Sums above 2147483647 come back negative: "FFFFFFFF" in base 16 gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(sum));
}

BSTR CharToOctal(int32_t value) { return BaseConv(low8(value), 8, 0); }

int16_t OctalToChar(const char* text) { return octal_to_char(text, nullptr); }

BSTR Bin8(int32_t value) { return bstr_of(bits(static_cast<uint32_t>(value), 8).c_str()); }
BSTR Bin16(int32_t value) { return bstr_of(bits(static_cast<uint32_t>(value), 16).c_str()); }
BSTR Bin32(int32_t value) { return bstr_of(bits(static_cast<uint32_t>(value), 32).c_str()); }

BSTR DecToBin(int32_t value, int32_t no_leading_zeros) {
    // The narrowest of 8, 16 or 32 digits that holds the value: 5 gets 8, 300 gets 16 and a
    // negative number gets 32.
    int n = value >= 0 && value <= 255 ? 8 : value >= 0 && value <= 65535 ? 16 : 32;
    std::string s = bits(static_cast<uint32_t>(value), n);
    // The value 0 has no digit but zeros and becomes an empty text.
    if (flag_set(no_leading_zeros)) s.erase(0, s.find_first_not_of('0') == std::string::npos ? s.size() : s.find_first_not_of('0'));
    return bstr_of(s.c_str());
}

int32_t BinToDec(const char* text) {
    if (empty(text)) return 0;
    const char* p = text;
    if (strlen(p) >= 3 && p[0] == '&' && (p[1] == 'b' || p[1] == 'B')) p += 2;
    uint32_t v = 0;
    // Reading stops after 32 digits or at the first other character: "101x" gives 5, and 32 ones
    // fill the sign bit and give -1.
    for (int i = 0; i < 32 && (p[i] == '0' || p[i] == '1'); i++) v = (v << 1) | static_cast<uint32_t>(p[i] - '0');
    return static_cast<int32_t>(v);
}

int16_t DetectNumberBase(const char* text) {
    if (empty(text)) return 0;
    int high = 0;
    for (const char* p = text; *p; p++) {
        int d = hex_digit_value(static_cast<unsigned char>(*p));
        if (d > high) high = d;
    }
    // The guess is the highest digit plus one: "101" gives 2, "777" gives 8 and "1F" gives 16.
    // Characters that are not hex digits are ignored, and a text without a digit above 0 gives 0.
    return static_cast<int16_t>(high ? high + 1 : 0);
}

// ---- Bit operations ---------------------------------------------------------------------------------

uint8_t ShlByte(int32_t value, int32_t count) { return static_cast<uint8_t>(low8(value) << (count & 7)); }
// Counts wrap at the width, here and in the other shifts, so shifting a byte by 8 leaves it
// unchanged. The value is unsigned first, so zeros come in from the left: -1 counts as 255 and
// gives 127 for a count of 1.
uint8_t ShrByte(int32_t value, int32_t count) { return static_cast<uint8_t>(low8(value) >> (count & 7)); }
int16_t ShlInt(int32_t value, int32_t count) { return static_cast<int16_t>(static_cast<uint16_t>(u16(value) << (count & 15))); }
int16_t ShrInt(int32_t value, int32_t count) { return static_cast<int16_t>(static_cast<uint16_t>(u16(value) >> (count & 15))); }
int32_t ShlLong(int32_t value, int32_t count) { return static_cast<int32_t>(static_cast<uint32_t>(value) << (count & 31)); }
// The shift is done unsigned, so the sign is not copied down: -1 by 1 gives 2147483647.
int32_t ShrLong(int32_t value, int32_t count) { return static_cast<int32_t>(static_cast<uint32_t>(value) >> (count & 31)); }

uint8_t RotlByte(int32_t value, int32_t count) {
    unsigned v = low8(value), c = static_cast<unsigned>(count) & 7;
    // Bits pushed out on the left come back on the right: 0x81 by 1 gives 0x03. The outer mask
    // makes the second shift 0 when c is 0, and the value is then simply combined with itself.
    return static_cast<uint8_t>((v << c) | (v >> ((8 - c) & 7)));
}
// A turn right by n is a turn left by 8 - n; the outer mask turns 8 into 0.
uint8_t RotrByte(int32_t value, int32_t count) { return RotlByte(value, (8 - (count & 7)) & 7); }
int16_t RotlInt(int32_t value, int32_t count) {
    unsigned v = u16(value), c = static_cast<unsigned>(count) & 15;
    return static_cast<int16_t>(static_cast<uint16_t>((v << c) | (v >> ((16 - c) & 15))));
}
int16_t RotrInt(int32_t value, int32_t count) { return RotlInt(value, (16 - (count & 15)) & 15); }
int32_t RotlLong(int32_t value, int32_t count) {
    uint32_t v = static_cast<uint32_t>(value), c = static_cast<uint32_t>(count) & 31;
    // The mask matters most at this width: with c at 0 the second shift would be by 32, which is
    // undefined for a 32-bit value.
    return static_cast<int32_t>((v << c) | (v >> ((32 - c) & 31)));
}
int32_t RotrLong(int32_t value, int32_t count) { return RotlLong(value, (32 - (count & 31)) & 31); }

uint8_t RotateByte(uint8_t* value) {
    // The three Rotate functions change the caller's variable and also return the new value. This
    // one swaps the two halves of the byte: 0x1F becomes 0xF1.
    if (!value) return 0;
    *value = static_cast<uint8_t>((*value << 4) | (*value >> 4));
    return *value;
}
int16_t RotateInt(int16_t* value) {
    if (!value) return 0;
    uint16_t v = static_cast<uint16_t>(*value);
    *value = static_cast<int16_t>(static_cast<uint16_t>((v << 8) | (v >> 8)));
    return *value;
}
int32_t RotateLong(int32_t* value) {
    // Here the order of all four bytes is reversed, not the two halves swapped: 0x12345678 becomes
    // 0x78563412.
    if (!value) return 0;
    *value = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(*value)));
    return *value;
}

int16_t HiWord(int32_t value) { return static_cast<int16_t>(static_cast<uint32_t>(value) >> 16); }
int16_t LoWord(int32_t value) { return static_cast<int16_t>(static_cast<uint32_t>(value)); }
// The high byte of the low 16 bits, not of the whole number: 0x123456 gives 0x34.
uint8_t HiByte(int32_t value) { return static_cast<uint8_t>(u16(value) >> 8); }
uint8_t LoByte(int32_t value) { return low8(value); }

// ---- Arithmetic helpers -----------------------------------------------------------------------------

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

int32_t Gcd(int32_t a, int32_t b) {
    // Absolute values, so a non-positive second number still gives the common divisor.
    uint64_t x = static_cast<uint64_t>(std::llabs(a)), y = static_cast<uint64_t>(std::llabs(b));
    // Euclid's method: 12 and 18 pass through (18, 12) and (12, 6) to (6, 0) and give 6. If one
    // number is 0 the result is the other's absolute value, and two zeros give 0.
    while (y) {
        uint64_t t = x % y;
        x = y;
        y = t;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(x));
}

double GcdDouble(double a, double b) {
    a = std::fabs(a);
    b = std::fabs(b);
    if (!std::isfinite(a) || !std::isfinite(b)) return 0;
    while (b > 0) {
        // fmod takes the place of the integer remainder: 7.5 and 2.5 give 2.5. Fractions without
        // an exact binary form, such as 0.1, can end in a tiny divisor instead of the expected
        // one.
        double t = std::fmod(a, b);
        a = b;
        b = t;
    }
    return a;
}

// The :: is needed to reach the library routine; the plain name would be this function again.
double Round(double value, int32_t places) { return ::Round(value, low16(places)); }
double Fraction(double value) {
    double ip;
    // The fraction keeps the sign of the value: -2.75 gives -0.75.
    return std::modf(value, &ip);
}
double Integral(double value) { return ::Integral(value); }
double Ceil(double value) { return std::ceil(value); }
double Floor(double value) { return std::floor(value); }
double FMod(double a, double b) { return std::fmod(a, b); }

BSTR Comma(double value, int32_t separator) {
    if (!std::isfinite(value)) return nullptr;
    char buffer[400];  // "%.10f" of the largest double is 320 characters
    // Ten decimals are written whatever the value, so 1234.5 with a comma gives
    // "1,234.5000000000".
    if (snprintf(buffer, sizeof buffer, "%.10f", value) >= static_cast<int>(sizeof buffer)) return nullptr;
    std::string out;
    if (!group_number(buffer, static_cast<char>(separator), &out)) return nullptr;
    return bstr_of(out.c_str());
}

BSTR CommaStr(const char* number_text, int32_t separator) {
    if (empty(number_text) || strlen(number_text) > 512) return nullptr;
    std::string out;
    if (!group_number(number_text, static_cast<char>(separator), &out)) return nullptr;
    return bstr_of(out.c_str());
}

BSTR NumOrd(int32_t number) {
    int16_t n = low16(number);
    // Tested after the cut to 16 bits, so 32768 counts as negative and is refused.
    if (n < 1) return nullptr;
    return bstr_of(ordinal_suffix_static(n));
}

int16_t NumberType(const char* text) {
    if (!text) return 0;
    std::string s = text;
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    if (a == std::string::npos) return 0;
    s = s.substr(a, b - a + 1);
    // A sign followed by a digit is a number too.
    size_t first = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    // 9 means not a number. After the sign just one character is examined, so ".5" gives 9 while
    // "0.5" goes on. A blank text has already returned 0.
    if (first >= s.size() || s[first] < '0' || s[first] > '9') return 9;
    double v = atof_text(s.c_str());
    if (s.find('.') == std::string::npos) {
        // Ranges are tried from narrow to wide with the signed one first at each width, so the
        // order of these lines decides the class: 100 gives 1, 200 gives 2, -200 gives 3, 40000
        // gives 4 and 3000000000 gives 6.
        if (v >= -128 && v <= 127) return 1;
        if (v >= 0 && v <= 255) return 2;
        if (v >= -32768 && v <= 32767) return 3;
        if (v >= 0 && v <= 65535) return 4;
        if (v >= -2147483648.0 && v <= 2147483647.0) return 5;
        if (v >= 0 && v <= 4294967295.0) return 6;
    }
    // Reached by texts with a dot and by whole numbers beyond 32 bits: 7 when the size fits a
    // Single, otherwise 8.
    return std::fabs(v) <= 3.4028235e38 ? 7 : 8;
}

// ---- Roman numerals and packing ---------------------------------------------------------------------

int32_t RomanDigitToDecimal(int32_t character) {
    switch (toupper_ascii(low8(character))) {
        case 'I': return 1;
        case 'V': return 5;
        case 'X': return 10;
        case 'L': return 50;
        case 'C': return 100;
        case 'D': return 500;
        case 'M': return 1000;
        default: return 0;
    }
}

int32_t RomanToDecimal(const char* text) {
    if (empty(text) || strlen(text) > 256) return 0;
    bool negative = *text == '-';
    std::string s;
    for (const char* p = text + (negative ? 1 : 0); *p; p++)
        if (*p != ' ' && *p != '\t') s += static_cast<char>(toupper_ascii(static_cast<unsigned char>(*p)));
    size_t i = 0;
    int32_t thousands = 0, sum = 0;
    // Leading Ms are counted apart. M has the highest rank, so none of them can be the smaller
    // half of a subtractive pair.
    while (i < s.size() && s[i] == 'M') {
        thousands++;
        i++;
    }
    for (; i < s.size(); i++) {
        if (roman_rank(s[i]) < 0) return 0;
        // A lower numeral before a higher one is subtracted, and both are consumed at once.
        // MCMXCIV gives one thousand, then CM 900, XC 90 and IV 4, in total 1994. Any lower
        // numeral may stand first, so IM is read as 999.
        if (i + 1 < s.size() && roman_rank(s[i + 1]) > roman_rank(s[i])) {
            sum += RomanDigitToDecimal(s[i + 1]) - RomanDigitToDecimal(s[i]);
            i++;
        } else {
            sum += RomanDigitToDecimal(s[i]);
        }
    }
    int32_t total = sum + 1000 * thousands;
    return negative ? -total : total;
}

BSTR DecimalToRoman(int32_t value) {
    int v = low16(value);
    // The limit applies to positive numbers; negative ones are accepted down to -32768 and written
    // with a minus sign.
    if (v == 0 || v > 10000) return nullptr;
    std::string prefix;
    if (v < 0) {
        prefix = "-";
        v = -v;
    }
    // Both tables are indexed by decimal place: I, X, C, M for the ones and V, L, D for the fives.
    // A 9 also needs the ones symbol of the next place.
    static const char ones[] = "IXCMM", fives[] = "VLD";
    std::string out;
    for (int p = 0; v > 0; p++, v /= 10) {
        int d = v % 10;
        std::string piece;
        // There is no symbol above M here, so the ten-thousands digit becomes ten Ms for each
        // unit: 10000 is written as ten Ms.
        if (p == 4) piece = std::string(static_cast<size_t>(10 * d), 'M');
        else if (p == 3) piece = std::string(static_cast<size_t>(d), 'M');
        else if (d == 9) piece = {ones[p], ones[p + 1]};
        else if (d == 4) piece = {ones[p], fives[p]};
        else if (d >= 5) piece = fives[p] + std::string(static_cast<size_t>(d - 5), ones[p]);
        else piece = std::string(static_cast<size_t>(d), ones[p]);
        // Digits come from the lowest place up, so each piece goes in front: 1994 grows from IV to
        // XCIV, CMXCIV and MCMXCIV. A digit 0 adds nothing.
        out = piece + out;
    }
    return bstr_of((prefix + out).c_str());
}

BSTR BitPack(const char* text, int32_t maximum_length) {
    // The global routine returns a C heap text, which is copied into a BSTR and then freed here;
    // BitUnPack does the same.
    char* packed = ::BitPack(text, maximum_length);
    BSTR result = bstr_of(packed);
    free(packed);
    return result;
}

BSTR BitUnPack(const char* packed_text, int32_t maximum_length) {
    char* text = ::BitUnPack(packed_text, maximum_length);
    BSTR result = bstr_of(text);
    free(text);
    return result;
}

}  // namespace hubrix
