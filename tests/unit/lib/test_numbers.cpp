/*
 * Pins down helpers that classify number text, read and write it in several bases, pack it, round
 * values, group digits and format doubles. Most checks feed a literal to one function and compare
 * the exact result, many of them from tables. Results that must be freed pass through take, and
 * formatted doubles through fd, which also checks the returned length. Much of the weight is on
 * the edges: wrapping at 32 or 64 bits, bases out of range, null or empty text, and buffers too
 * small for the result.
 */
#include "lib/numbers.h"
#include "tests/unit/param_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Copies a result that the caller owns and frees it. Null turns into "<null>", so a failed call
// shows up as a plain mismatch instead of a crash, and free accepts null. The copy ends at the
// first zero byte.
std::string take(char* p) {
    std::string s = p ? p : "<null>";
    free(p);
    return s;
}

// Formats into a buffer large enough for the longest case here, the 317 characters of 1e300 with
// 15 places. The returned count must equal the length of the text, without the terminator.
std::string fd(const char* fmt, double v) {
    char buf[512];
    int n = format_double(buf, sizeof buf, fmt, v);
    EXPECT_EQ(n, static_cast<int>(strlen(buf))) << fmt;
    return buf;
}

// Copies the bits instead of converting the number, which keeps the sign and the payload of a NaN
// exactly as written.
double from_bits(uint64_t bits) {
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

// ---- text tests -------------------------------------------------------------------------------

struct TextTestCase {
    int (*fn)(const char*);
    const char* name;
    // May be null, which the classifiers have to answer as well.
    const char* text;
    int expected;
};

class TextTests : public ::testing::TestWithParam<TextTestCase> {};

// GoogleTest wants unique names made of letters, digits and underscores. The texts hold blanks,
// signs and null and the function names repeat, so the text goes through helpers and the index is
// passed along.
std::string text_test_name(const ::testing::TestParamInfo<TextTestCase>& info) {
    std::string text = moxel_test::spelled(moxel_test::text_or(info.param.text));
    return moxel_test::param_name(info.index, {info.param.name, text});
}

TEST_P(TextTests, Classifies) {
    const auto& c = GetParam();
    // Streaming a null char pointer is not allowed, so null is printed as a word.
    EXPECT_EQ(c.fn(c.text), c.expected) << c.name << "('" << (c.text ? c.text : "NULL") << "')";
}

// The classifiers differ at the edges, so one cannot stand in for another. Leading blanks pass for
// number and integer but not for float. Empty text passes for numeric and octal but not for
// number. Numeric allows signs in the middle, as in "1-2+3.4", but no second point.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TextTests,
    ::testing::Values(
        TextTestCase{is_number_text, "number", " \t-12.5", 1}, TextTestCase{is_number_text, "number", "-.5", 1},
        TextTestCase{is_number_text, "number", "1.2.3", 0}, TextTestCase{is_number_text, "number", "1-2", 0},
        TextTestCase{is_number_text, "number", "-x", 0}, TextTestCase{is_number_text, "number", ".", 0},
        TextTestCase{is_number_text, "number", "", 0}, TextTestCase{is_number_text, "number", nullptr, 0},
        TextTestCase{is_integer_text, "integer", "  +42", 1}, TextTestCase{is_integer_text, "integer", "4.2", 0},
        TextTestCase{is_integer_text, "integer", "-", 0}, TextTestCase{is_integer_text, "integer", "42-", 0},
        TextTestCase{is_float_text, "float", "-1.5", 1}, TextTestCase{is_float_text, "float", "15", 0},
        TextTestCase{is_float_text, "float", " 1.5", 0}, TextTestCase{is_float_text, "float", "1..5", 0},
        TextTestCase{is_numeric_text, "numeric", "1-2+3.4", 1}, TextTestCase{is_numeric_text, "numeric", "", 1},
        TextTestCase{is_numeric_text, "numeric", "1.2.3", 0}, TextTestCase{is_numeric_text, "numeric", "1a", 0},
        TextTestCase{is_numeric_text, "numeric", nullptr, 0},
        TextTestCase{is_octal_text, "octal", "0717", 1}, TextTestCase{is_octal_text, "octal", "8", 0},
        TextTestCase{is_octal_text, "octal", "", 1}, TextTestCase{is_binary_text, "binary", "1012", 0},
        TextTestCase{is_hex_text, "hex", "09afAF", 1}, TextTestCase{is_hex_text, "hex", "0x1", 0},
        TextTestCase{is_xdigit_text, "xdigit", "beef", 1},
        TextTestCase{is_sci_text, "sci", "1.5e-10", 1}, TextTestCase{is_sci_text, "sci", "e5", 1},
        TextTestCase{is_sci_text, "sci", "1.5e", 0}, TextTestCase{is_sci_text, "sci", "15", 0},
        TextTestCase{is_sci_text, "sci", "1e5e5", 0}, TextTestCase{is_alpha_text, "alpha", "abC", 1},
        TextTestCase{is_alpha_text, "alpha", "ab1", 0}, TextTestCase{is_alnum_text, "alnum", "ab1", 1},
        TextTestCase{is_alnum_text, "alnum", nullptr, 0}),
    text_test_name);

// Kind 0 means not a number, and a text with a single point gives 2, even when no digit stands
// before it (".5") or after it ("7."). A leading blank is skipped, while a trailing one, as in "5
// ", makes the text no number. Exponents are not recognised, so "1e5" gives 0.
TEST(Numbers, NumberTextKind) {
    struct {
        const char* text;
        int kind;
    } cases[] = {{"42", 1},     {" -42", 1},   {"4.2", 2},   {".5", 2},  {"-.5", 2},   {"0x1F", 1},
                 {"2r101", 1},  {"0xFF", 0},   {"1.2.3", 1}, {"abc", 0}, {"", 0},      {"5 ", 0},
                 {"+", 0},      {"1e5", 0},    {"7.", 2},    {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(number_text_kind(c.text), c.kind) << (c.text ? c.text : "NULL");
}

// ---- readers ------------------------------------------------------------------------------------

TEST(Numbers, DecimalReadersWrap) {
    EXPECT_EQ(atol32("  -123abc"), -123);
    EXPECT_EQ(atol32("2147483648"), INT32_MIN);  // wraps like the 32-bit reader
    // 4294967297 is 2^32 + 1, so only the 1 is left in 32 bits.
    EXPECT_EQ(atol32("4294967297"), 1);
    EXPECT_EQ(atol32("x1"), 0);
    // 9223372036854775808 is 2^63, one more than the largest int64_t, and wraps to the same value
    // as its negative on the next line.
    EXPECT_EQ(atoi64("9223372036854775808"), INT64_MIN);
    EXPECT_EQ(atoi64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(atoi64("\n+77 88"), 77);
    EXPECT_EQ(atoi64(nullptr), 0);
}

TEST(Numbers, DoubleReaderTakesOnlyDecimalForms) {
    const char* end = nullptr;
    EXPECT_DOUBLE_EQ(strtod_text(" -1.5e3x", &end), -1500.0);
    EXPECT_STREQ(end, "x");
    EXPECT_DOUBLE_EQ(strtod_text("2D2", nullptr), 200.0);
    // An exponent letter without digits is not part of the number, so the end pointer goes back to
    // the "e".
    EXPECT_DOUBLE_EQ(strtod_text("1e", &end), 1.0);
    EXPECT_STREQ(end, "e");
    // Kept in a variable because the check compares addresses: when nothing is read, end must
    // equal the start, and two equal literals need not share one address.
    const char* inf = "inf";
    EXPECT_EQ(strtod_text(inf, &end), 0.0);
    EXPECT_EQ(end, inf);
    // Reading stops after the 0. The C library's strtod would take the whole text as hexadecimal
    // and give 16.
    EXPECT_EQ(strtod_text("0x10", &end), 0.0);
    EXPECT_STREQ(end, "x10");
    EXPECT_EQ(atof_text("nan"), 0.0);
    // A value too large for a double gives infinity, not 0 and not the largest finite number.
    EXPECT_EQ(atof_text("1e999"), HUGE_VAL);
    EXPECT_DOUBLE_EQ(atof_text(".25"), 0.25);
}

// ---- base conversions ---------------------------------------------------------------------------

TEST(Numbers, LtoaBase) {
    char out[40];
    EXPECT_STREQ(ltoa_base(255, out, 32, 16), "ff");
    EXPECT_STREQ(ltoa_base(-10, out, 32, 2), "-1010");
    EXPECT_STREQ(ltoa_base(0, out, 32, 10), "0");
    // The magnitude 2147483648 does not fit in a signed 32-bit integer, so simply negating the
    // value would overflow.
    EXPECT_STREQ(ltoa_base(INT32_MIN, out, 32, 10), "-2147483648");
    // 1023 is 31 * 32 + 31, and digit 31 is written as v.
    EXPECT_STREQ(ltoa_base(1023, out, 32, 32), "vv");
    EXPECT_STREQ(ltoa_base(5, out, 32, 1), "");
    EXPECT_STREQ(ltoa_base(5, out, 32, 33), "");
    // A size of 31 is refused even for a single digit, while 32 is accepted; the demand does not
    // depend on the value.
    EXPECT_STREQ(ltoa_base(5, out, 31, 10), "");
}

TEST(Numbers, LtoaBaseNeverWritesPastTheBuffer) {
    // "-" and 32 binary digits need 34 bytes: with 32 the text stays empty, with 34 it is whole.
    char out[34];
    memset(out, 'z', sizeof out);
    EXPECT_STREQ(ltoa_base(INT32_MIN, out, 32, 2), "");
    // The byte just past the stated size of 32 must keep its filler.
    EXPECT_EQ(out[32], 'z');
    EXPECT_STREQ(ltoa_base(INT32_MIN, out, 34, 2), ("-1" + std::string(31, '0')).c_str());
    EXPECT_STREQ(ltoa_base(-1, out, 32, 2), "-1");
}

TEST(Numbers, BaseToInt64) {
    EXPECT_EQ(base_to_int64("0x1F", 16), 31u);
    EXPECT_EQ(base_to_int64("ff", 16), 255u);
    EXPECT_EQ(base_to_int64("101 \n", 2), 5u);
    EXPECT_EQ(base_to_int64("1021", 2), 1u);  // stops at the 2
    EXPECT_EQ(base_to_int64("777", 8), 511u);
    // Base 17 is not supported and gives 0, the same result as for empty, null or unreadable text,
    // so a caller cannot tell these apart from a real 0.
    EXPECT_EQ(base_to_int64("12", 17), 0u);
    EXPECT_EQ(base_to_int64("", 10), 0u);
    EXPECT_EQ(base_to_int64(nullptr, 10), 0u);
    EXPECT_EQ(base_to_int64("zz", 10), 0u);
    EXPECT_EQ(base_to_int64(("1" + std::string(64, '0')).c_str(), 2), 0u);  // wraps at 64 bits
    EXPECT_EQ(base_to_int64("FFFFFFFFFFFFFFFF", 16), UINT64_MAX);
}

TEST(Numbers, Int64ToBase) {
    EXPECT_EQ(take(int64_to_base(255, 2, 10)), "0011111111");
    EXPECT_EQ(take(int64_to_base(255, 16, 0)), "FF");
    EXPECT_EQ(take(int64_to_base(0, 10, 0)), "0");
    // The largest value needs 64 binary digits, the longest text possible without padding.
    EXPECT_EQ(take(int64_to_base(UINT64_MAX, 2, 0)), std::string(64, '1'));
    // The third argument is a minimum width, filled with zeros as in the first check; a request
    // for 1000 is held to 65 digits.
    EXPECT_EQ(take(int64_to_base(1, 2, 1000)).size(), 65u);
    // An unsupported base gives null here, where base_to_int64 gives 0.
    EXPECT_EQ(int64_to_base(1, 17, 0), nullptr);
    EXPECT_EQ(int64_to_base(1, 1, 0), nullptr);
}

// The two readers treat odd input differently. The 32-bit one rejects "1F " for its trailing blank
// and uses only the first eight digits of a longer text. The 64-bit one stops at the g of "0x10g"
// and keeps 16, but gives 0 for 17 digits.
TEST(Numbers, HexReaders) {
    EXPECT_EQ(parse_hex32(" 0x1F"), 31u);
    EXPECT_EQ(parse_hex32("1F "), 0u);
    EXPECT_EQ(parse_hex32("123456789"), 0x12345678u);
    EXPECT_EQ(parse_hex32("&HfFfFfFfF"), 0xFFFFFFFFu);
    EXPECT_EQ(parse_hex32(nullptr), 0u);
    EXPECT_EQ(parse_hex64("&hFF"), 255u);
    EXPECT_EQ(parse_hex64("ZZ"), 0u);
    EXPECT_EQ(parse_hex64("\t0x10g"), 16u);
    EXPECT_EQ(parse_hex64("FFFFFFFFFFFFFFFF"), UINT64_MAX);
    EXPECT_EQ(parse_hex64("1FFFFFFFFFFFFFFFF"), 0u);
}

TEST(Numbers, BinaryAndOctal) {
    EXPECT_EQ(parse_binary64("0b101"), 5u);
    EXPECT_EQ(parse_binary64("&B11"), 3u);
    EXPECT_EQ(parse_binary64("102"), 0u);
    EXPECT_EQ(parse_binary64(std::string(64, '1').c_str()), UINT64_MAX);
    EXPECT_EQ(parse_binary64(std::string(65, '1').c_str()), 0u);

    char out[70];
    EXPECT_STREQ(format_binary(5, out, 64), (std::string(61, '0') + "101").c_str());
    // With fewer than 64 bits asked for, the digits come from the top of the value: the two
    // highest bits of 0x8000000000000000 are 1 and 0.
    EXPECT_STREQ(format_binary(0x8000000000000000ull, out, 2), "10");
    EXPECT_STREQ(format_binary(5, out, 0), "");
    EXPECT_EQ(strlen(format_binary(5, out, 200)), 64u);  // never more bits than there are

    EXPECT_EQ(parse_octal64(" 0o17"), 15u);
    EXPECT_EQ(parse_octal64("178"), 15u);
    EXPECT_EQ(parse_octal64("8"), 0u);
    // These 22 digits are exactly 64 one bits: the leading 1 gives one bit and the 21 sevens give
    // three each.
    EXPECT_EQ(parse_octal64("1777777777777777777777"), UINT64_MAX);
    EXPECT_EQ(parse_octal64(("1" + std::string(39, '0')).c_str()), 0u);  // wraps, no big shift
    // The second argument adds the "0o" prefix, and the text ends with a newline either way.
    EXPECT_EQ(take(format_octal64(8, 1)), "0o10\n");
    EXPECT_EQ(take(format_octal64(8, 0)), "10\n");

    int count = -1;
    // At most three digits are taken, so "1234" is read as 123 in octal, which is 64 + 16 + 3 =
    // 83.
    EXPECT_EQ(octal_to_char("1234", &count), 83);
    EXPECT_EQ(count, 3);
    // 777 in octal is 511; only the low eight bits are kept, which gives 0xFF.
    EXPECT_EQ(octal_to_char(" 777", &count), 0xFF);
    EXPECT_EQ(octal_to_char("9", &count), 0);
    // A count of 0 tells "no digit found" apart from a digit of value 0.
    EXPECT_EQ(count, 0);
}

TEST(Numbers, HexBytes) {
    int count = -1;
    EXPECT_EQ(hex_digit_value('b'), 11);
    EXPECT_EQ(hex_digit_value('G'), -1);
    EXPECT_EQ(parse_hex_byte("4fz", &count), 0x4F);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(parse_hex_byte("az", &count), 10);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(parse_hex_byte("z", &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(hex_pair_to_byte('4', 'f'), 0x4F);
    // A bad first character counts as digit 0 and the second is still used, but a bad second
    // character makes the whole byte 0, as the next two checks show.
    EXPECT_EQ(hex_pair_to_byte('z', 'F'), 0x0F);
    EXPECT_EQ(hex_pair_to_byte('4', '\0'), 0);
    EXPECT_EQ(hex_pair_to_byte('4', static_cast<char>(0xC1)), 0);
    EXPECT_STREQ(byte_to_hex(0xAB), "AB");
    EXPECT_STREQ(byte_to_hex(7), "07");

    unsigned char data[] = {0x00, 0x7F, 0xFF};
    char hex[8];
    EXPECT_STREQ(bytes_to_hex(data, 3, hex, 10), "007FFF");
    // The last argument limits the number of input bytes, not of characters: 2 gives four hex
    // digits.
    EXPECT_STREQ(bytes_to_hex(data, 3, hex, 2), "007F");
}

TEST(Numbers, HexToBytesNeedsRoomForEveryByte) {
    unsigned char out[8];
    memset(out, 0xEE, sizeof out);
    // The result also gets a zero byte after the data, which is why it can be read as a C string
    // and why the capacity must be one above the byte count.
    EXPECT_EQ(hex_to_bytes("41427a", out, sizeof out), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "ABz");
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(hex_to_bytes("414", out, sizeof out), 2u);  // odd digit gives a 0 byte
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    // Four digits need three bytes; two (half the length) would have been overrun.
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(hex_to_bytes("4142", out, 2), 0u);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(hex_to_bytes("4142", out, 3), 2u);
    EXPECT_EQ(hex_to_bytes("4", out, 8), 0u);
}

TEST(Numbers, BitPackRoundTrip) {
    // Two characters share one byte. "12.5" becomes the four-bit codes 2, 3, E and 6, where a
    // digit is stored as its value plus one. That leaves code 0 free to mark the end.
    std::string packed = take(BitPack("12.5", 0));
    ASSERT_EQ(packed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x23);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0xE6);
    EXPECT_EQ(take(BitUnPack(packed.c_str(), 0)), "12.5");

    const char* samples[] = {"-1,234.50 +", "0", "90909", "  "};
    for (const char* s : samples) {
        std::string p = take(BitPack(s, 0));
        EXPECT_EQ(p.find('\0'), std::string::npos);
        EXPECT_EQ(take(BitUnPack(p.c_str(), 0)), s);
    }
    // Packing stops at the x, which has no code. The three digits before it give 2, 3 and 4, and a
    // 0 fills the second half of the last byte.
    EXPECT_EQ(take(BitPack("123x45", 0)), std::string("\x23\x40", 2));
    // The length counts characters when packing and packed bytes when unpacking, so 2 and 1
    // describe the same "12". A length of 0 takes the whole text.
    EXPECT_EQ(take(BitPack("12345", 2)), "\x23");
    EXPECT_EQ(take(BitUnPack("\x23\x45", 1)), "12");
    EXPECT_EQ(BitPack("", 0), nullptr);
    EXPECT_EQ(BitPack(nullptr, 0), nullptr);
}

TEST(Numbers, ReverseBits) {
    EXPECT_EQ(reverse_bits8(0x01), 0x80);
    EXPECT_EQ(reverse_bits8(0xA0), 0x05);
    EXPECT_EQ(reverse_bits16(0x0001), 0x8000);
    EXPECT_EQ(reverse_bits32(0x00000003u), 0xC0000000u);
    EXPECT_EQ(reverse_bits64(0x1ull), 0x8000000000000000ull);
    // The order of the bytes is reversed and so are the bits in each: the last byte EF (1110 1111)
    // becomes the first one, F7 (1111 0111).
    EXPECT_EQ(reverse_bits64(0x0123456789ABCDEFull), 0xF7B3D591E6A2C480ull);
}

// ---- numeric routines -------------------------------------------------------------------------

TEST(Numbers, Fibonacci) {
    EXPECT_EQ(fib(0), 0u);
    EXPECT_EQ(fib(1), 1u);
    EXPECT_EQ(fib(2), 1u);
    // A negative index gives 1, not 0 and not an error; fib_cached follows the same rule below.
    EXPECT_EQ(fib(-5), 1u);
    EXPECT_EQ(fib(10), 55u);
    // This is the largest Fibonacci number that fits in 64 unsigned bits. For 94 fib gives 0,
    // while fib_cached lets the sum wrap, so the two agree only up to 93.
    EXPECT_EQ(fib(93), 12200160415121876738ull);
    EXPECT_EQ(fib(94), 0u);
    for (int n = 0; n <= 93; ++n) EXPECT_EQ(fib_cached(n), fib(n)) << n;
    EXPECT_EQ(fib_cached(94), fib_cached(93) + fib_cached(92));  // wraps above 93
    EXPECT_EQ(fib_cached(-3), 1u);
    EXPECT_EQ(fib_recursive(0), 0u);
    EXPECT_EQ(fib_recursive(20), 6765u);
}

TEST(Numbers, Rounding) {
    // Halves go away from zero, on both sides of it.
    EXPECT_EQ(Round(2.5, 0), 3.0);
    EXPECT_EQ(Round(-2.5, 0), -3.0);
    // The double nearest to 1.005 is slightly below it, so the result is 1.0 and not 1.01.
    EXPECT_EQ(Round(1.005, 2), 1.0);
    EXPECT_EQ(Round(1.2345, 3), 1.235);
    EXPECT_EQ(Round(-1.2355, 3), -1.236);
    // A negative number of places does not round to tens or thousands here; the result is the same
    // as for 0 places.
    EXPECT_EQ(Round(2.4, -3), 2.0);
    EXPECT_EQ(Round(0.0, 2), 0.0);
    EXPECT_TRUE(std::isnan(Round(NAN, 2)));
    // Scaling by 10^400 would give infinity, and dividing that by infinity a NaN, so such a value
    // has to come back unchanged. The next check overflows through the value instead: 1e300 times
    // 1e20.
    EXPECT_EQ(Round(1.5, 400), 1.5);  // no place count turns a value into NaN
    EXPECT_EQ(Round(1e300, 20), 1e300);

    EXPECT_EQ(Integral(-3.75), -3.0);
    EXPECT_EQ(frac_part(-3.75), -0.75);
    EXPECT_EQ(sign_of(-0.1), -1);
    EXPECT_EQ(sign_of(0.0), 0);
    EXPECT_EQ(sign_of(NAN), 0);
    EXPECT_EQ(sign_of(7.0), 1);
    EXPECT_EQ(fix_int64(-3.9), -3);
    // Converting a double outside the range of int64_t is undefined in C++, so the function has to
    // catch these values first and give the nearest limit, and 0 for NaN.
    EXPECT_EQ(fix_int64(1e30), INT64_MAX);
    EXPECT_EQ(fix_int64(-1e30), INT64_MIN);
    EXPECT_EQ(fix_int64(NAN), 0);
    EXPECT_EQ(sqr(-3.0), 9.0);
    EXPECT_EQ(abs_double(-2.5), 2.5);
}

TEST(Numbers, IntegerHelpers) {
    EXPECT_EQ(power64(2, 10), 1024);
    EXPECT_EQ(power64(7, 0), 1);
    EXPECT_EQ(power64(7, -2), 7);
    EXPECT_EQ(power64(2, 64), 0);  // wraps
    EXPECT_EQ(power64(3, 41), -420491770248316829LL);
    // A loop with one multiplication per step would run 10^12 times here, so this case also holds
    // the function to a method whose work grows slowly with the exponent.
    EXPECT_EQ(power64(-1, 1000000000000LL), 1);
    EXPECT_EQ(abs64(-5), 5);
    // The magnitude 2^63 does not fit in int64_t, and 0 is returned in its place.
    EXPECT_EQ(abs64(INT64_MIN), 0);
    int64_t a = 1, b = 2;
    swap64(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);

    double values[] = {3.0, -1.0, 2.5, -1.0};
    // 3.0 and 2.5 differ by less than one. A comparator that merely cut the difference to an int
    // would call them equal and could leave them in the wrong order.
    qsort(values, 4, sizeof(double), double_difference);
    EXPECT_EQ(values[0], -1.0);
    EXPECT_EQ(values[3], 3.0);
}

TEST(Numbers, MultiplyParts) {
    EXPECT_EQ(significant_digits(0.25), 15);
    // The first digit of 0.001 comes after two zeros behind the point, and the count drops from 15
    // to 13.
    EXPECT_EQ(significant_digits(0.001), 13);
    EXPECT_EQ(significant_digits(0.0), 0);
    int64_t ip = -1, fp = -1;
    multiply_parts(3.0, 4.0, &ip, &fp);
    EXPECT_EQ(ip, 12);
    EXPECT_EQ(fp, 0);
    // The product is 6.25. The fraction comes back as an integer scaled by 10^15, so 0.25 is
    // 250000000000000.
    multiply_parts(2.5, 2.5, &ip, &fp);
    EXPECT_EQ(ip, 6);
    EXPECT_EQ(fp, 250000000000000);
    // A negative product gives 0 for both parts, and the outputs are overwritten rather than left
    // with the values of the previous call.
    multiply_parts(-2.0, 3.0, &ip, &fp);
    EXPECT_EQ(ip, 0);
    EXPECT_EQ(fp, 0);
}

// ---- thousands --------------------------------------------------------------------------------

TEST(Numbers, FormatThousands) {
    char out[256];
    struct {
        const char* text;
        int decimals;
        char sep;
        int group;
        int sign;
        const char* expected;
    } cases[] = {
        {"1234567.891", 2, ',', 3, 0, "1,234,567.89"},
        {"-123456", 2, ',', 3, 0, "-123,456"},
        {"123.456", 2, ',', 3, 0, "123.45"},
        {"123.456", 0, ',', 3, 0, "123."},
        {"  1234", 0, '.', 3, 0, "1.234"},
        {"1234", 0, ',', 3, 1, "+1,234"},
        {"12", 0, ',', 3, 1, "+12"},
        {"12345678", 0, ' ', 4, 0, "1234 5678"},
        {"123456", 2, ',', 0, 0, ""},
        {"", 2, ',', 3, 0, ""},
        {"   ", 2, ',', 3, 0, ""},
    };
    // Extra decimals are cut, not rounded: "123.456" with two places gives "123.45". With 0 places
    // the point itself stays, as in "123.". Grouping starts from the right, so the first group may
    // be short, and a group size of 0 gives empty text, as blank input does.
    for (const auto& c : cases) {
        char* r = format_thousands(c.text, out, c.decimals, c.sep, c.group, c.sign);
        ASSERT_NE(r, nullptr) << c.text;
        EXPECT_STREQ(r, c.expected) << c.text;
    }
    // Input that is too long is answered with null, unlike blank input, which gives an empty
    // string.
    EXPECT_EQ(format_thousands(std::string(90, '9').c_str(), out, 0, ',', 3, 0), nullptr);
    EXPECT_EQ(format_thousands(std::string(300, '1').c_str(), out, 0, ',', 3, 0), nullptr);
    EXPECT_STREQ(format_thousands_int(-1234567, 0, ',', 3, 0), "-1,234,567");
    EXPECT_STREQ(format_thousands_static("98765", 0, '\'', 3, 0), "98'765");
}

// ---- the formatter of doubles -----------------------------------------------------------------

TEST(Numbers, FormatDoubleFiniteForms) {
    struct {
        const char* fmt;
        double v;
        const char* expected;
    } cases[] = {
        {"%f", 1.0, "1.000000"},
        {"%.15f", 0.1, "0.100000000000000"},
        {"%.15f", 123.456, "123.456000000000000"},  // 17 significant digits, then zeros
        {"%.20f", 0.1, "0.10000000000000001000"},
        {"%.2f", 0.125, "0.13"},                    // the digit string rounds half up
        {"%.0f", 0.5, "1"},
        {"%.0f", 2.5, "3"},
        {"%.0f", 0.05, "0"},
        {"%.1f", 9.96, "10.0"},
        {"%.3f", -0.0004, "-0.000"},
        {"%e", 100000.0, "1.000000e+005"},
        {"%E", 1.5e-7, "1.500000E-007"},
        {"%.2e", 9.999, "1.00e+001"},
        {"%e", 1e300, "1.000000e+300"},
        {"%e", 0.0, "0.000000e+000"},
        {"%g", 1e20, "1e+020"},
        {"%g", 0.0001, "0.0001"},
        {"%g", 0.00001, "1e-005"},
        {"%g", 123456789.0, "1.23457e+008"},
        {"%g", 100000.0, "100000"},
        {"%g", 1e6, "1e+006"},
        {"%g", 0.0, "0"},
        {"%#g", 1.0, "1.00000"},
        {"%.15g", 0.1, "0.1"},
        {"%G", 1e-10, "1E-010"},
        {"%10.3f", 3.14159, "     3.142"},
        {"%-8.2f|", 3.14159, "3.14    |"},
        {"%08.2f", -3.14159, "-0003.14"},
        {"%+.1e", 12345.0, "+1.2e+004"},
        {"% .1f", 2.0, " 2.0"},
        {"%#.0f", 2.0, "2."},
        {"x=%5.2lf%%", 2.0, "x= 2.00%"},
        {"%.0f", 1e23, "99999999999999992000000"},
    };
    // A double is first turned into 17 significant digits, and the result is rounded or filled
    // with zeros from those. That is why 1e23 prints as 99999999999999992 and six zeros. Rounding
    // may carry into a new digit: 9.999 with "%.2e" becomes 1.00e+001. Exponents have at least
    // three digits.
    for (const auto& c : cases) EXPECT_EQ(fd(c.fmt, c.v), c.expected) << c.fmt << " " << c.v;
    // 1e300 has 301 digits before the point; the point and 15 places add 16.
    EXPECT_EQ(fd("%.15f", 1e300).size(), 301u + 16u);
}

TEST(Numbers, FormatDoubleSpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double ind = from_bits(0xFFF8000000000000ull);   // what 0.0 / 0.0 gives
    const double qnan = from_bits(0x7FF8000000000000ull);
    // The top fraction bit is clear, which marks a signalling NaN. Some other fraction bit has to
    // be set, or the value would be infinity.
    const double snan = from_bits(0x7FF0000000000001ull);
    struct {
        const char* fmt;
        double v;
        const char* expected;
    } cases[] = {
        {"%f", inf, "1.#INF00"},
        {"%.15f", inf, "1.#INF00000000000"},
        {"%f", -inf, "-1.#INF00"},
        {"%g", inf, "1.#INF"},
        {"%e", inf, "1.#INF00e+000"},
        {"%.0f", inf, "1"},
        {"%.1f", inf, "1.$"},
        {"%.2f", inf, "1.#J"},
        {"%.3f", inf, "1.#IO"},
        {"%f", ind, "-1.#IND00"},
        {"%g", ind, "-1.#IND"},
        {"%g", qnan, "1.#QNAN"},
        {"%f", qnan, "1.#QNAN0"},
        {"%g", from_bits(0xFFF8000000000001ull), "-1.#QNAN"},
        {"%g", snan, "1.#SNAN"},
        {"%8g", inf, "  1.#INF"},
        {"%+g", inf, "+1.#INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(fd(c.fmt, c.v), c.expected) << c.fmt;
}

TEST(Numbers, FormatDoubleNeverCutsANumber) {
    char small[6] = "zzzzz";
    // The return value is the full length needed, 8, even though the buffer is too small. The text
    // is then left empty, since a shortened number would read as a wrong one.
    EXPECT_EQ(format_double(small, sizeof small, "%f", 1.0), 8);
    EXPECT_STREQ(small, "");
    // A null buffer of size 0 only measures: "1.000000e+000" has 13 characters.
    EXPECT_EQ(format_double(nullptr, 0, "%e", 1.0), 13);
    char buf[32];
    // Nine bytes are just enough for 8 characters and the terminator.
    EXPECT_EQ(format_double(buf, 9, "%f", 1.0), 8);
    EXPECT_STREQ(buf, "1.000000");
    // The format must hold exactly one conversion for a double, with its width written out.
    // Another type, a second conversion, none at all or a * gives -1, and the buffer, which held
    // "1.000000", ends up empty.
    EXPECT_EQ(format_double(buf, sizeof buf, "%d", 1.0), -1);
    EXPECT_EQ(format_double(buf, sizeof buf, "%f %f", 1.0), -1);
    EXPECT_EQ(format_double(buf, sizeof buf, "plain", 1.0), -1);
    EXPECT_EQ(format_double(buf, sizeof buf, "%*f", 1.0), -1);
    EXPECT_STREQ(buf, "");
}
