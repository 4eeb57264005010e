// A library for the DLL-call tests: each function weighs its arguments by position, so that an
// argument in the wrong place or of the wrong width shows in the answer.
#include <cstdint>
#include <cstring>

#define CALLEE extern "C" __attribute__((visibility("default")))

// The records as a caller of another library knows them (this one defines a CallDLL of its own,
// so it cannot include the library's header).
using BSTR = char*;
struct SAFEARRAY {
    uint16_t cDims, fFeatures;
    uint32_t cbElements, cLocks;
    void* pvData;
    struct {
        uint32_t cElements;
        int32_t lLbound;
    } rgsabound[1];
};
struct VARIANT {
    uint16_t vt, r1, r2, r3;
    union {
        int64_t llVal;
        int32_t lVal;
    };
};

namespace {
int32_t g_calls = 0;
}

CALLEE int32_t calls() { return g_calls; }
CALLEE int32_t weigh4(int32_t a, int32_t b, int32_t c, int32_t d) {
    g_calls++;
    return a + 10 * b + 100 * c + 1000 * d;
}
// A double, a 64-bit integer, a float and a date, each in its place.
CALLEE double mix(double a, int64_t b, float c, double d) {
    g_calls++;
    return a + 10.0 * static_cast<double>(b) + 100.0 * static_cast<double>(c) + 1000.0 * d;
}
CALLEE float scaled(double d, int64_t i) { return static_cast<float>(d * static_cast<double>(i)); }
CALLEE float half(float f) { return f / 2; }
CALLEE int32_t high_half(int64_t v) { return static_cast<int32_t>(v >> 32); }
CALLEE int32_t pointer_is_null(const void* p) { return p == nullptr ? 1 : 0; }
CALLEE int32_t bump(int32_t* cell) {
    g_calls++;
    *cell += 1;
    return *cell;
}
CALLEE int32_t twice_double(double* cell) {
    *cell *= 2;
    return 1;
}
// A SAFEARRAY**: the element count of the array it leads to.
CALLEE int32_t element_count(SAFEARRAY** array) { return array && *array ? static_cast<int32_t>((*array)->rgsabound[0].cElements) : -1; }
CALLEE int32_t text_length(const char* text) { return text ? static_cast<int32_t>(strlen(text)) : -1; }
CALLEE int32_t variable_length(BSTR* variable) { return variable && *variable ? static_cast<int32_t>(strlen(*variable)) : -1; }
CALLEE int32_t variant_type(const VARIANT* v) { return v ? v->vt : -1; }
CALLEE int32_t secret_call(const char*, const char*, const char*, const char*, const char*) { return 5; }
// Reads none of what it is given: any argument list is safe.
CALLEE int32_t ignores_arguments() { return 7; }
// The library's Variant convention: the result VARIANT comes first and is answered.
CALLEE VARIANT* make_variant(VARIANT* result, int32_t n) {
    memset(result, 0, sizeof *result);
    result->vt = 3;
    result->lVal = n * 2;
    return result;
}
CALLEE VARIANT* no_variant(VARIANT*) { return nullptr; }
// Names the exports refuse, each in its own case.
CALLEE int32_t CallDLL() { return 99; }
CALLEE double calldlldouble() { return 99.0; }
CALLEE int32_t callDLLCDecl() { return 77; }
