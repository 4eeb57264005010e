// Number texts: tests, base conversions, number readers, numeric helpers, thousands separators and
// the one formatter of doubles.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Tests on texts (1 or 0) ------------------------------------------------------------------
int is_number_text(const char* text);
int is_integer_text(const char* text);
int is_float_text(const char* text);
int is_numeric_text(const char* text);
int is_octal_text(const char* text);
int is_binary_text(const char* text);
int is_xdigit_text(const char* text);
int is_hex_text(const char* text);
int is_sci_text(const char* text);
int is_alnum_text(const char* text);  // text must not be NULL
int is_alpha_text(const char* text);  // text must not be NULL
// 0 no number, 1 integer (base prefixes such as 0x1F or 2r101 included), 2 decimal.
int number_text_kind(const char* text);
int is_hex_digit(int c);
int is_space_char(int c);

// ---- Run-time style readers (wrapping, no range errors) ---------------------------------------
// Leading white space, optional sign, decimal digits up to the first other character; 0 without
// digits. The value wraps at 32 / 64 bits.
int32_t atol32(const char* text);
int64_t atoi64(const char* text);
// The same reading held within 32 bits: past the range, the nearest end (as the run-time's atol).
int32_t atol32_clamped(const char* text);
// Leading white space, optional sign, digits with an optional "." and an optional exponent
// ("e"/"E", optional sign, digits). No "inf", "nan" or hexadecimal forms. Overflow gives
// +-HUGE_VAL. *end (may be NULL) receives the first character not read (text itself when
// nothing was read).
double strtod_text(const char* text, const char** end);
double atof_text(const char* text);

// ---- Base conversions ---------------------------------------------------------------------------
// Base 2..32, digits 0-9a-v; output empty when size < 32 or the base is out of range.
char* ltoa_base(int32_t value, char* output, size_t size, int base);
// Base 2..16; reads digits from the right (see numbers.cpp); wraps at 64 bits.
uint64_t base_to_int64(const char* text, int base);
// New heap text (malloc) of the digits, zero-padded to min_width (at most 65); NULL for a bad base.
char* int64_to_base(uint64_t value, int base, int min_width);
uint32_t parse_hex32(const char* text);
uint64_t parse_hex64(const char* text);
uint64_t parse_binary64(const char* text);
// Writes the n (at most 64) most significant bits, bit 63 first; output holds n + 1 bytes.
char* format_binary(uint64_t value, char* output, int n);
uint64_t parse_octal64(const char* text);
// New heap text: octal digits (with "0o" when prefix is set) followed by "\n".
char* format_octal64(uint64_t value, int prefix);
unsigned char octal_to_char(const char* text, int* count);
int hex_digit_value(int c);
int parse_hex_byte(const char* text, int* count);
unsigned char hex_pair_to_byte(char high, char low);
// Two upper-case digits in a static buffer (overwritten by the next call).
const char* byte_to_hex(unsigned char byte);
// Pairs of digits into bytes plus a terminator; needs (length + 1) / 2 + 1 bytes of output, else
// the output is left untouched. Returns the number of bytes written before the terminator
// (0 when the output was left untouched).
size_t hex_to_bytes(const char* hex, unsigned char* output, size_t output_size);
// Two upper-case digits for each of the first min(length, max_bytes) bytes, then a terminator:
// the output holds 2 * min(length, max_bytes) + 1 bytes.
char* bytes_to_hex(const unsigned char* data, size_t length, char* output, size_t max_bytes);
char* BitPack(const char* text, int max_length);        // heap text or NULL
char* BitUnPack(const char* packed, int max_length);    // heap text or NULL
uint8_t reverse_bits8(uint8_t value);
uint16_t reverse_bits16(uint16_t value);
uint32_t reverse_bits32(uint32_t value);
uint64_t reverse_bits64(uint64_t value);

// ---- Numeric routines ---------------------------------------------------------------------------
uint64_t fib(int64_t n);
uint64_t fib_cached(int64_t n);
uint64_t fib_recursive(int64_t n);
double Round(double value, int places);
double Integral(double value);
double frac_part(double value);
int sign_of(double value);
// Truncated toward zero; NaN gives 0 and values outside the 64-bit range saturate.
int64_t fix_int64(double value);
double sqr(double value);
double abs_double(double value);
int significant_digits(double value);
void multiply_parts(double a, double b, int64_t* integer_out, int64_t* fraction_out);
int64_t power64(int64_t base, int64_t exponent);
void swap64(int64_t* a, int64_t* b);
int64_t abs64(int64_t value);
int double_difference(const void* a, const void* b);  // qsort comparator of doubles

// ---- Thousands separators -----------------------------------------------------------------------
// output holds 256 bytes; NULL when the result would exceed 100 characters.
char* format_thousands(const char* text, char* output, int decimals, char separator, int group,
                       int sign_flag);
char* format_thousands_static(const char* text, int decimals, char separator, int group,
                              int sign_flag);
char* format_thousands_int(int32_t value, int decimals, char separator, int group, int sign_flag);

// ---- The formatter of doubles -------------------------------------------------------------------
// Formats one double through fmt, which holds exactly one conversion of the e, E, f, F, g or G kind
// (flags, width, precision, "*" not allowed, an optional l or L) plus any literal text and "%%".
// Gives the Windows run-time's forms: three-digit exponents ("1.000000e+005") and the special
// values "1.#INF", "-1.#INF", "1.#QNAN", "-1.#IND", "1.#SNAN", rounded as that run-time rounds them
// ("%.2f" of infinity is "1.#J").
// Returns the length of the whole text. When it does not fit size - 1 characters (or fmt is not
// such a format) the output is the empty text and the needed length (or -1 for a bad fmt) is
// returned: a number is never cut.
int format_double(char* buf, size_t size, const char* fmt, double value);
