// The number readers and writers of lib/numbers.h. The first byte picks the extra arguments (base,
// widths); the rest is the text.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lib/numbers.h"
#include "tests/fuzz/fuzz_common.h"

// Many results are dropped on purpose: those calls only have to survive arbitrary text, and
// fuzz_check guards the few promises that hold for any input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    char* text = fuzz_text(data + 1, size - 1);
    const size_t len = strlen(text);

    is_number_text(text);
    is_integer_text(text);
    is_float_text(text);
    is_numeric_text(text);
    is_octal_text(text);
    is_binary_text(text);
    is_xdigit_text(text);
    is_hex_text(text);
    is_sci_text(text);
    is_alnum_text(text);
    is_alpha_text(text);
    int kind = number_text_kind(text);
    fuzz_check(kind >= 0 && kind <= 2);

    atol32(text);
    atoi64(text);
    const char* end = nullptr;
    strtod_text(text, &end);
    fuzz_check(end >= text && end <= text + len);
    atof_text(text);

    const int base = 2 + pick % 15;  // 2..16
    uint64_t v = base_to_int64(text, base);
    // The last argument runs from 0 to 69, past the 64 digits a full value takes in base 2; a pick
    // of 200 gives base 7 and 60 here.
    char* digits = int64_to_base(v, base, pick % 70);
    free(digits);
    parse_hex32(text);
    uint64_t h = parse_hex64(text);
    parse_binary64(text);
    parse_octal64(text);
    char* octal = format_octal64(h, pick & 1);
    free(octal);
    int count = 0;
    octal_to_char(text, &count);
    parse_hex_byte(text, &count);

    char small[40];
    // The last argument covers 0 to 39, so it includes 0, 1 and values above 36, which digits and
    // letters cannot serve as bases.
    ltoa_base(static_cast<int32_t>(h), small, sizeof small, pick % 40);
    // Room for 64 binary digits and the NUL, matching the largest argument, 64.
    char bits[65];
    format_binary(h, bits, pick % 65);

    unsigned char bytes[64];
    hex_to_bytes(text, bytes, sizeof bytes);
    char hex[2 * 16 + 1];
    bytes_to_hex(reinterpret_cast<const unsigned char*>(text), len, hex, 16);

    char* packed = BitPack(text, pick);
    if (packed) {
        // Unpacking gets the same pick as packing, and runs only when BitPack returned a buffer.
        char* unpacked = BitUnPack(packed, pick);
        free(unpacked);
        free(packed);
    }

    char grouped[256];
    format_thousands(text, grouped, pick % 12, ',', 1 + pick % 5, pick & 1);
    format_thousands_static(text, pick % 12, '.', 3, 0);

    // The formatter of doubles with the text as the format and as the value.
    char out[128];
    const double value = strtod_text(text, nullptr);
    int n = format_double(out, sizeof out, text, value);
    fuzz_check(n >= -1);
    // A result of sizeof out or more means the text did not fit, so its length is compared only
    // below that.
    if (n >= 0 && static_cast<size_t>(n) < sizeof out) fuzz_check(strlen(out) == static_cast<size_t>(n));
    static const char* const formats[] = {"%g", "%.17g", "%f", "%e", "%.2f", "%#G", "%-20.3E"};
    // The scaled value can need over 300 digits under "%f", far more than out holds; dividing by
    // zero gives an infinity, or NaN when value is 0.
    const double values[] = {value, -value, value * 1e300, std::nan(""), value / 0.0};
    for (const char* fmt : formats)
        for (double d : values) {
            int m = format_double(out, sizeof out, fmt, d);
            fuzz_check(m >= 0);
        }
    fix_int64(value);
    // Places run from -5 to 14, so negative ones are tried too.
    Round(value, pick % 20 - 5);
    significant_digits(value);
    int64_t a = atoi64(text);
    power64(a, pick % 70);
    abs64(a);
    fib(pick);

    free(text);
    return 0;
}
