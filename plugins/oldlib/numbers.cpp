// numbers.cpp -- the older library build's number routines and Mersenne Twister outputs.
#include "plugins/oldlib/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/numbers.h"
#include "lib/random.h"

namespace oldlib {

// ---- Integers and digits ----------------------------------------------------------------------
int int_is_multiple(int a, int b) {
    if (a == 0 || b == 0) return 0;
    if (b == -1) return 1;  // INT_MIN % -1 is undefined
    return a % b == 0;
}

int to_bool(unsigned value) { return value != 0; }

int digit_count_log(int value) {
    if (value == 0) return 1;
    double a = std::fabs(static_cast<double>(value));
    return static_cast<int>(std::floor(std::log10(a))) + 1;
}

int digit_count_pow(int value) {
    if (value < 0) return 0;
    int64_t p = 10;
    for (int k = 1; k <= 15; ++k, p *= 10)
        if (value < p) return k;
    return 16;
}

int digit_count_div(int value) {
    int n = 0;
    for (; value > 0; value /= 10) ++n;
    return n;
}

int atoi10(const char* text) {
    if (!text) return 0;
    long v = std::strtol(text, nullptr, 10);
    return static_cast<int>(static_cast<uint32_t>(v));  // 32 bits, as the Windows long
}

int atol_from_number(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p && !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '+' || *p == '-')) ++p;
    return *p ? atol32_clamped(p) : 0;
}

int digits_value(const char* text) {
    if (!text) return 0;
    uint32_t v = 0, scale = 1;  // wraps at 32 bits, as the older build did
    for (size_t n = std::strlen(text); n > 0; --n) {
        v += static_cast<uint32_t>(text[n - 1] - '0') * scale;
        scale *= 10;
    }
    return static_cast<int>(v);
}

char* int64_to_base_text(int64_t value, char* out, int out_size, int base) {
    if (!out) return out;
    out[0] = '\0';
    if (out_size < 64 || base < 2 || base > 32) return out;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    // The magnitude in unsigned arithmetic: INT64_MIN has no positive counterpart.
    uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char tmp[66];
    int n = 0;
    do {
        tmp[n++] = digits[m % static_cast<unsigned>(base)];
        m /= static_cast<unsigned>(base);
    } while (m);
    int need = n + (value < 0) + 1;
    if (need > out_size) return out;  // never a cut number
    char* p = out;
    if (value < 0) *p++ = '-';
    while (n) *p++ = tmp[--n];
    *p = '\0';
    return out;
}

// ---- Reals ------------------------------------------------------------------------------------
double abs_int64_double(int64_t value) { return std::fabs(static_cast<double>(value)); }

double u64_to_double(uint64_t value) {
    if (value >> 63) return static_cast<double>(static_cast<int64_t>(value & ~(uint64_t{1} << 63))) + 9223372036854775808.0;
    return static_cast<double>(static_cast<int64_t>(value));
}

int whole_to_int(double x) {
    if (!(x >= -2147483648.0 && x <= 2147483647.0)) return 0;
    return x == std::trunc(x) ? static_cast<int>(x) : 0;
}

int64_t frac_digits(double x, int n) { return fix_int64(frac_part(x) * std::pow(10.0, n)); }

// Halves away from zero on the double itself: a float holds only 24 bits, so larger values and
// fine fractions would be changed before rounding.
double round_float(double x) {
    if (!std::isfinite(x)) return x + x;
    return std::round(x);
}

double round_significant(double x, int digits) {
    if (x == 0 || !std::isfinite(x)) return x;
    int e = static_cast<int>(std::ceil(std::log10(std::fabs(x))));
    int k = digits - e;
    // Dividing by an exact power of ten keeps 120000 exact where multiplying by 1e-4 would not.
    double scaled = k >= 0 ? x * std::pow(10.0, k) : x / std::pow(10.0, -k);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) return x;  // no digit to drop
    double r = round_float(scaled);
    // A product or quotient that came out exactly half way may stand for a value just beside
    // it: the exact remainder (fma) tells on which side the true value lies.
    if (std::fabs(scaled - std::trunc(scaled)) == 0.5 && std::abs(k) <= 22) {
        double err = k >= 0 ? std::fma(x, std::pow(10.0, k), -scaled) : std::fma(-scaled, std::pow(10.0, -k), x);
        if (err != 0 && (err > 0) != (scaled > 0)) r = std::trunc(scaled);
    }
    return k >= 0 ? r / std::pow(10.0, k) : r * std::pow(10.0, -k);
}

char* double_to_fixed_text(double value, short decimals, char* out, int size) {
    if (!out || !std::isfinite(value)) return nullptr;
    int places = decimals < 0 ? 0 : decimals > 340 ? 340 : decimals;
    // The digits and decimal position of _fcvt: the rounded fixed form with its point removed and
    // the leading zeros of a value below 1 dropped (they move the decimal position instead).
    char fixed[720];
    std::snprintf(fixed, sizeof fixed, "%.*f", places, std::fabs(value));
    char digits[720];
    char* dot = std::strchr(fixed, '.');
    size_t whole = dot ? static_cast<size_t>(dot - fixed) : std::strlen(fixed);
    int d;
    if (whole == 1 && fixed[0] == '0') {
        const char* f = dot ? dot + 1 : "";
        size_t zeros = std::strspn(f, "0");
        if (f[zeros] == '\0') {  // the value rounds to 0: all the zeros are the digits
            std::snprintf(digits, sizeof digits, "%s", f);
            d = 0;
        } else {
            std::snprintf(digits, sizeof digits, "%s", f + zeros);
            d = -static_cast<int>(zeros);
        }
    } else {
        std::snprintf(digits, sizeof digits, "%.*s%s", static_cast<int>(whole), fixed, dot ? dot + 1 : "");
        d = static_cast<int>(whole);
    }
    size_t count = std::strlen(digits);
    if (count == 0) return nullptr;
    size_t need = (value < 0) + (d > 0 ? count + 1 : 2 + static_cast<size_t>(-d) + count) + 1;
    if (size < 0 || need > static_cast<size_t>(size)) return nullptr;
    char* p = out;
    if (value < 0) *p++ = '-';
    if (d > 0) {
        std::memcpy(p, digits, static_cast<size_t>(d));
        p += d;
        *p++ = '.';
        std::strcpy(p, digits + d);
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -d; ++i) *p++ = '0';
        std::strcpy(p, digits);
    }
    return out;
}

char* double_to_fixed_static(double value, uint16_t decimals) {
    static char buffer[256];
    return double_to_fixed_text(value, static_cast<short>(decimals), buffer, sizeof buffer);
}

char* double_to_fixed_out(double value, char* out, int size, short decimals) {
    (void)size;  // the older build always passes 256
    return double_to_fixed_text(value, decimals, out, 256);
}

// ---- Random numbers ---------------------------------------------------------------------------
void mt_init_by_array(const uint32_t key[], int key_length) {
    if (!key || key_length < 1) {
        mt_init_genrand(19650218u);
        return;
    }
    constexpr int N = 624;
    mt_init_genrand(19650218u);
    uint32_t* mt = mt_state_words();
    int i = 1, j = 0;
    for (int k = N > key_length ? N : key_length; k; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= N) {
            mt[0] = mt[N - 1];
            i = 1;
        }
        if (j >= key_length) j = 0;
    }
    for (int k = N - 1; k; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= N) {
            mt[0] = mt[N - 1];
            i = 1;
        }
    }
    mt[0] = 0x80000000u;
}

uint32_t mt_genrand_int32() {
    if (!mt_is_seeded()) mt_init_genrand(5489u);
    return mt_genrand();
}

int32_t mt_genrand_int31() { return static_cast<int32_t>(mt_genrand_int32() >> 1); }
double mt_genrand_real1() { return mt_genrand_int32() * (1.0 / 4294967295.0); }
double mt_genrand_real2() { return mt_genrand_int32() * (1.0 / 4294967296.0); }
double mt_genrand_real3() { return (static_cast<double>(mt_genrand_int32()) + 0.5) * (1.0 / 4294967296.0); }

double mt_genrand_res53() {
    uint32_t a = mt_genrand_int32() >> 5, b = mt_genrand_int32() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int mt_random_bool() {
    if (!mt_is_seeded()) MTRandomise(0);
    return MTRnd(0, 1) == 1 ? -1 : 0;
}

int rand_between(int low, int high) {
    if (high < low) return 0;
    int64_t span = static_cast<int64_t>(high) - low + 1;
    return static_cast<int>(crt_rand() % span + low);
}

}  // namespace oldlib
