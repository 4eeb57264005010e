// A library for the DLL-call tests: functions of 0 to 7 and of 20 arguments, integer, double,
// text and by-reference arguments, and integer, double, text and VARIANT results. Each weighs its
// arguments by position, so that an argument in the wrong place shows in the answer.
#include <cstdint>
#include <cstring>

#include "plugins/framework/variant.h"

#define CALLEE extern "C" __attribute__((visibility("default")))

CALLEE int64_t callee_zero() { return 42; }
CALLEE int64_t callee_one(int64_t a) { return a * 2; }
CALLEE int64_t callee_negative() { return -5; }
CALLEE int64_t callee_wide() { return 0x123456789ABCDEF0; }
CALLEE double callee_mix2(int64_t a, double b) { return static_cast<double>(a) + b; }
CALLEE int64_t callee_sum3(int64_t a, int64_t b, int64_t c) { return a + 10 * b + 100 * c; }
CALLEE int64_t callee_sum7(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f, int64_t g) {
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f + 1000000 * g;
}
CALLEE double callee_mix7(double a, int64_t b, const char* c, double d, int64_t e, double f, int64_t g) {
    return a + 10.0 * static_cast<double>(b) + 100.0 * static_cast<double>(strlen(c)) + 1000.0 * d +
           10000.0 * static_cast<double>(e) + 100000.0 * f + 1000000.0 * static_cast<double>(g);
}
// Twenty arguments: the sum of each times its 1-based position.
CALLEE int64_t callee_sum20(int64_t a1, int64_t a2, int64_t a3, int64_t a4, int64_t a5, int64_t a6, int64_t a7,
                            int64_t a8, int64_t a9, int64_t a10, int64_t a11, int64_t a12, int64_t a13, int64_t a14,
                            int64_t a15, int64_t a16, int64_t a17, int64_t a18, int64_t a19, int64_t a20) {
    int64_t v[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20};
    int64_t sum = 0;
    for (int i = 0; i < 20; ++i) sum += v[i] * (i + 1);
    return sum;
}
CALLEE int64_t callee_length(const char* text) { return text ? static_cast<int64_t>(strlen(text)) : -1; }
CALLEE const char* callee_text() { return "from the callee"; }
CALLEE int64_t callee_bump(int32_t* cell) {
    *cell += 1;
    return *cell;
}
CALLEE int64_t callee_scale(double* cell) {
    *cell *= 2;
    return 1;
}
CALLEE VARIANT callee_variant(int64_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I8;
    v.llVal = value;
    return v;
}
// By-reference cells of other widths, two cells at once, and a text changed in place.
CALLEE int64_t callee_bump_byte(uint8_t* cell) { return ++*cell; }
CALLEE int64_t callee_bump_short(int16_t* cell) { return *cell = static_cast<int16_t>(*cell * 3); }
CALLEE int64_t callee_swap(int32_t* a, int32_t* b) {
    int32_t t = *a;
    *a = *b;
    *b = t;
    return a != b;
}
CALLEE int64_t callee_upper(char* text) {
    int64_t n = 0;
    for (; text && *text; ++text, ++n)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 32);
    return n;
}
