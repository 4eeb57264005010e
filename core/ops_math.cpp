// ops_math.cpp -- the arithmetic, bit, logic and assignment operator commands.
#include "core/ops_math.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/array_store.h"
#include "core/options.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/int_ops.h"
#include "core/expr.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// ---- Number texts -----------------------------------------------------------------------------

void set_uint_result(moxelInterp* interp, uint64_t v) {
    char buf[24];
    int n = moxelFormatUnsigned(buf, v);
    moxelSetShortResult(interp, buf, n);
}

void set_real_result(moxelInterp* interp, double v) {
    char buf[MOXEL_REAL_TEXT_SIZE];
    int n = moxelOpFormatReal(buf, v);
    moxelSetShortResult(interp, buf, n);
}

// Shifts that stay defined for every count: a count of 64 or more moves every bit out.
uint64_t shift_left(uint64_t v, unsigned count) { return count >= 64 ? 0 : v << count; }
uint64_t shift_right_logical(uint64_t v, unsigned count) { return count >= 64 ? 0 : v >> count; }
int64_t shift_right_arith(int64_t v, unsigned count) {
    if (count >= 64) return v < 0 ? -1 : 0;
    return v >> count;  // arithmetic for negative values since C++20
}


// A double that fits a 32-bit signed integer after truncation.
bool fits_int32(double q) { return q > -2147483649.0 && q < 2147483648.0; }

// ---- Operator words -----------------------------------------------------------------------------

enum MathOp { OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_POW, OP_SHR, OP_SHL, OP_MOD, OP_AND, OP_OR, OP_XOR,
              OP_LAND, OP_LOR, OP_NONE };

MathOp math_op(const char* w) {
    switch (w[0]) {
    case '+': return w[1] ? OP_NONE : OP_ADD;
    case '-': return w[1] ? OP_NONE : OP_SUB;
    case '*':
        if (!w[1]) return OP_MUL;
        return w[1] == '*' && !w[2] ? OP_POW : OP_NONE;
    case '/': return w[1] ? OP_NONE : OP_DIV;
    case '>': return w[1] == '>' && !w[2] ? OP_SHR : OP_NONE;
    case '<': return w[1] == '<' && !w[2] ? OP_SHL : OP_NONE;
    case '%': return w[1] ? OP_NONE : OP_MOD;
    case '&':
        if (!w[1]) return OP_AND;
        return w[1] == '&' && !w[2] ? OP_LAND : OP_NONE;
    case '|':
        if (!w[1]) return OP_OR;
        return w[1] == '|' && !w[2] ? OP_LOR : OP_NONE;
    case '^': return w[1] ? OP_NONE : OP_XOR;
    default: return OP_NONE;
    }
}

// The compound assignments: "+=" and the rest map onto the plain operator of their first character.
MathOp combi_op(const char* w) {
    if (!w[0] || w[1] != '=' || w[2]) return OP_NONE;
    switch (w[0]) {
    case '+': return OP_ADD;
    case '-': return OP_SUB;
    case '*': return OP_MUL;
    case '/': return OP_DIV;
    case '&': return OP_AND;
    case '|': return OP_OR;
    case '^': return OP_XOR;
    default: return OP_NONE;
    }
}

// ---- The integer and real branches of moxelCommandMath ---------------------------------------------

int math_integers(moxelInterp* interp, MathOp op, int argc, char** argv) {
    int64_t a = moxelOpReadInteger(argv[1]);
    int64_t b = moxelOpReadInteger(argv[2]);
    uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    int64_t r = 0;
    switch (op) {
    case OP_ADD: r = moxelIntAdd(a, b); break;
    case OP_SUB: r = moxelIntSub(a, b); break;
    case OP_MUL: r = moxelIntMul(a, b); break;
    case OP_DIV:
        if (b == 0) {
            moxelReportError(interp, "Integer division by zero (%s / %s) at level %i in %s\r\n", argv[1], argv[2],
                             moxelFrameLevel(interp), moxelProcName(interp));
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        }
        r = moxelIntDiv(a, b);
        break;
    case OP_MOD:
        if (b == 0) {
            moxelExceptionReport(argv[0], "Division by zero");
            return MOXEL_ERROR;
        }
        r = moxelIntMod(a, b);
        break;
    case OP_AND: r = a & b; break;
    case OP_OR: r = a | b; break;
    case OP_XOR: r = a ^ b; break;
    case OP_LAND: r = a != 0 && b != 0; break;
    case OP_LOR: r = a != 0 || b != 0; break;
    case OP_POW:
        r = power64(a, static_cast<int32_t>(static_cast<uint32_t>(ub)));
        if (r == INT64_MIN) {
            moxelExceptionReport(argv[0], "** Math overflow");
            return MOXEL_ERROR;
        }
        break;
    case OP_SHL:
    case OP_SHR: {
        if (b < 0) {
            moxelExceptionReport(argv[0], "Negative shift argument");
            return MOXEL_ERROR;
        }
        unsigned count = static_cast<unsigned>(ub & 0xFFu);
        int32_t width = argc > 3 ? atol32(argv[3]) : 0;
        if (width != 8 && width != 16 && width != 32) {
            r = static_cast<int64_t>(op == OP_SHL ? shift_left(ua, count) : shift_right_logical(ua, count));
        } else if (op == OP_SHL) {
            uint64_t bits = static_cast<unsigned>(width);
            uint64_t mask = (uint64_t{1} << bits) - 1;
            uint64_t source = width == 8 ? (ua & 0xFFu) : (ua & 0xFFFFFFFFu);
            r = count < bits ? static_cast<int64_t>((source << count) & mask) : 0;
        } else {
            uint64_t mask = (uint64_t{1} << static_cast<unsigned>(width)) - 1;
            r = static_cast<int64_t>(static_cast<uint64_t>(shift_right_arith(a, count)) & mask);
        }
        break;
    }
    case OP_NONE:
        moxelReportError(interp, "%s: Unhandled integer operator at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, r);
    return MOXEL_OK;
}

// A real text (digits with one "." and an optional sign) read without a copy: from_chars rounds
// exactly as the general reader does.
double read_real_text(const char* text) {
    const char* p = text + (text[0] == '+');
    double v = 0.0;
    auto res = std::from_chars(p, p + std::strlen(p), v);
    if (res.ec != std::errc()) return atof_text(text);  // out of range: the general reader's answer
    return v;
}

double read_real_operand(const char* text) {
    double v;
    if (moxelOpReadReal(text, &v)) return v;
    return static_cast<double>(moxelOpReadInteger(text));
}

// The run-time atof reading of compound assignment operands.
double read_atof(const char* text) {
    double v;
    return moxelOpReadReal(text, &v) ? v : atof_text(text);
}

// Large factors: the product through its integer and fractional parts, which keeps the digits a
// single double product loses. The fraction keeps its leading zeros, so the text is the value.
int big_product(moxelInterp* interp, double a, double b) {
    double product = a * b;
    if (!(product < 9.0e18)) {  // beyond the 64-bit integer part: the double product
        set_real_result(interp, product);
        return MOXEL_OK;
    }
    int64_t whole = 0, unused = 0;
    multiply_parts(a, b, &whole, &unused);
    double ia, ib;
    double fa = std::modf(a, &ia), fb = std::modf(b, &ib);
    double i1, i2, i3;
    double r1 = std::modf(ia * fb, &i1);
    double r2 = std::modf(ib * fa + r1, &i2);
    double r3 = std::modf(fa * fb + r2, &i3);
    char frac[MOXEL_REAL_TEXT_SIZE];
    int fn = moxelOpFormatReal(frac, r3);
    if (fn < 2 || frac[0] == '1') {  // the fraction rounded up to a whole unit
        whole = static_cast<int64_t>(static_cast<uint64_t>(whole) + 1u);
        std::memcpy(frac, "0.000000000000000", 18);
        fn = 17;
    }
    char buf[64];
    int n = moxelFormatInt(buf, whole);
    std::memcpy(buf + n, frac + 1, static_cast<size_t>(fn));  // ".ddd..." with its terminator
    moxelSetShortResult(interp, buf, n + fn - 1);
    return MOXEL_OK;
}

int math_reals(moxelInterp* interp, MathOp op, char** argv) {
    double a = read_real_operand(argv[1]);
    double b = read_real_operand(argv[2]);
    double r = 0.0;
    switch (op) {
    case OP_ADD: moxelOpRealResult('+', a, b, &r); break;
    case OP_SUB: moxelOpRealResult('-', a, b, &r); break;
    case OP_MUL:
        if (!moxelOpRealResult('*', a, b, &r)) return big_product(interp, a, b);
        break;
    case OP_DIV:
        if (!moxelOpRealResult('/', a, b, &r)) {
            moxelReportError(interp, "Float division by zero (%s / %s) at level %i in %s\r\n", argv[1], argv[2],
                             moxelFrameLevel(interp), moxelProcName(interp));
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        }
        break;
    case OP_POW: moxelOpRealResult('^', a, b, &r); break;
    case OP_MOD:
        if (!moxelOpRealResult('%', a, b, &r)) {
            moxelExceptionReport(argv[0], "Division by zero");
            return MOXEL_ERROR;
        }
        break;
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_SHL:
    case OP_SHR: {
        int64_t ia = atoi64(argv[1]), ib = atoi64(argv[2]);
        uint64_t ua = static_cast<uint64_t>(ia), ub = static_cast<uint64_t>(ib);
        unsigned count = static_cast<unsigned>(ub & 0xFFu);
        int64_t v = 0;
        if (op == OP_AND) v = ia & ib;
        else if (op == OP_OR) v = ia | ib;
        else if (op == OP_XOR) v = ia ^ ib;
        else if (op == OP_SHL) v = static_cast<int64_t>(shift_left(ua, count));
        else v = shift_right_arith(ia, count);
        r = static_cast<double>(v);
        break;
    }
    case OP_LAND:
    case OP_LOR: {
        // A truth value: tested by the real value, given as 1 or 0.
        bool t = op == OP_LAND ? (a != 0.0 && b != 0.0) : (a != 0.0 || b != 0.0);
        moxelSetShortResult(interp, t ? "1" : "0", 1);
        return MOXEL_OK;
    }
    case OP_NONE:
        moxelReportError(interp, "%s: Unhandled float operator at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    set_real_result(interp, r);
    return MOXEL_OK;
}

// The value of a variable record as the operators read it.
const char* var_text(moxelVar* var) { return var->value ? var->value : ""; }

// Constants and containers (arrays, dictionaries, stacks, structs, pointer records) do not take a
// number written into their value text.
int refuse_write(moxelInterp* interp, const char* word, moxelVar* var, const char* name) {
    if (!var->is_constant && !var->is_pointer && (var->type == VAR_AUTO || var->type == VAR_LIST ||
                                                  var->type == VAR_UNKNOWN || var->type == VAR_VARIANT))
        return 0;
    moxelReportError(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n", word, name,
                     var->is_constant ? "const" : moxelVarTypeName(var->type), moxelFrameLevel(interp),
                     moxelProcName(interp));
    return 1;
}

// Replaces a variable's value by text in its record, carrying it up any link chain.
int store_in_record(moxelVar* var, const char* text, int len) {
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(len) + 1));
    if (!copy) fatal_exit("FATAL: out of memory in moxelCommandCombiMath\r\n", MOXEL_FATAL_EXIT);
    std::memcpy(copy, text, static_cast<size_t>(len) + 1);
    std::free(var->value);
    var->value = copy;
    var->size = 0;  // a plain text now, not a binary value
    var->changed = 1;
    moxelRefreshLinks(var);
    return 0;
}

int has_word_nocase(int argc, char** argv, int from, const char* word) {
    for (int i = from; i < argc; ++i)
        if (strcasecmp(argv[i], word) == 0) return 1;
    return 0;
}

}  // namespace

// ---- Shared helpers ---------------------------------------------------------------------------------

int moxelOpIsRealText(const char* text) {
    if (!text) return 0;
    unsigned char c = static_cast<unsigned char>(text[0]);
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) return 0;
    return is_float_text(text);
}

int64_t moxelOpReadInteger(const char* text) {
    int64_t v = 0;
    moxelParseInteger(nullptr, text, &v);
    return v;
}

int moxelOpReadReal(const char* text, double* value) {
    if (!text) return 0;
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // Up to 2^53 the digits are an exact double, and so is 10^22: their quotient is the correctly
    // rounded value, as from_chars gives it.
    constexpr uint64_t kExactLimit = (uint64_t{1} << 53) / 10 - 1;
    uint64_t digits_value = 0;
    int digits = 0, dots = 0, decimals = 0;
    bool exact = true;
    for (; *p; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            ++digits;
            if (digits_value > kExactLimit) {
                exact = false;
                continue;
            }
            digits_value = digits_value * 10 + static_cast<uint64_t>(c - '0');
            if (dots) ++decimals;
        } else if (c != '.' || ++dots > 1) {
            return 0;
        }
    }
    if (digits == 0 || dots != 1) return 0;
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exact && decimals <= 22) {
        double v = static_cast<double>(digits_value) / kPow10[decimals];
        *value = negative ? -v : v;
    } else {
        *value = read_real_text(text);
    }
    return 1;
}

bool moxelOpRealPowMod(char op, double a, double b, double* r) {
    switch (op) {
    case '^': *r = std::pow(a, b); return true;
    case '%': {
        if (b == 0.0) return false;
        double q = std::trunc(a / b);
        // A quotient beyond 32 bits would be cut to a wrong one: the exact remainder instead.
        *r = fits_int32(q) ? a - q * b : std::fmod(a, b);
        return true;
    }
    default: return false;
    }
}

namespace {
__extension__ typedef unsigned __int128 u128;
constexpr uint64_t kFixedUnit = 1000000000000000u;  // 10^15
}  // namespace

// The formatter keeps 17 significant digits of value, rounded to nearest, then rounds those half
// up at the fifteenth decimal. For 1e-6 <= |value| < 8, value * 10^15 has 10 to 16 integer
// digits, so the 17 digits are its integer part and k more: the fixed form is the integer part,
// plus one when the fraction f rounded to k digits is at least 1/2, that is when
// f > 1/2 - 1/2 * 10^-k (on that bound the seventeenth digit ties, rounded to even there: left to
// the formatter).
namespace {

constexpr uint64_t kFixedPow10[] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u,
                                    100000000u, 1000000000u, 10000000000u, 100000000000u,
                                    1000000000000u, 10000000000000u, 100000000000000u,
                                    1000000000000000u};

// 17 less the digits of whole (9 to 16 of them here: whole is at least 999999999).
inline int extra_digits(uint64_t whole) {
    int k = 1;
    while (k < 8 && whole < kFixedPow10[16 - k]) ++k;
    return k;
}

// The same decision on the exact binary value in 128-bit integers, for the values whose fraction
// lies too near the bound for the doubles to tell.
__attribute__((noinline)) bool exact_fixed(double a, int64_t* fixed) {
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    // a normal double: a = mantissa / 2^shift with the hidden bit, shift 50..73
    uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    int shift = 1075 - static_cast<int>(bits >> 52);
    u128 scaled = static_cast<u128>(mantissa) * kFixedUnit;  // a * 10^15 * 2^shift, below 2^103
    uint64_t whole = static_cast<uint64_t>(scaled >> shift);
    u128 frac = scaled - (static_cast<u128>(whole) << shift);
    int k = extra_digits(whole);
    // f rounded to k digits is at least 1/2 exactly when 2 * f * 10^k > 10^k - 1.
    u128 twice = 2 * frac * kFixedPow10[k];
    u128 bound = static_cast<u128>(kFixedPow10[k] - 1) << shift;
    if (twice == bound) return false;
    *fixed = static_cast<int64_t>(whole + (twice > bound ? 1u : 0u));
    return true;
}

}  // namespace

bool moxelOpRealFixed(double value, int64_t* fixed) {
    double a = std::fabs(value);
    if (a == 0.0) {
        *fixed = 0;
        return true;
    }
    if (!(a >= 1e-6 && a < 8.0)) return false;
    // a * 10^15 exactly as hi + lo (Dekker's product; 10^15 split once), then its integer part and
    // fraction: hi - whole is exact, adding lo costs at most a unit of 2^-53.
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    constexpr double kUnit = 1e15, kUnitHigh = 999999986991104.0, kUnitLow = 13008896.0;
    double hi = a * kUnit;
    double c = kSplit * a;
    double a_high = c - (c - a), a_low = a - a_high;
    double lo = ((a_high * kUnitHigh - hi) + a_high * kUnitLow + a_low * kUnitHigh) + a_low * kUnitLow;
    uint64_t whole = static_cast<uint64_t>(static_cast<int64_t>(hi));  // hi is below 2^53
    double frac = (hi - static_cast<double>(whole)) + lo;
    if (frac < 0.0) {
        --whole;
        frac += 1.0;
    }
    static constexpr double kBound[] = {0.0,      0.45,      0.495,      0.4995,     0.49995,
                                        0.499995, 0.4999995, 0.49999995, 0.499999995};  // by k, 1 to 8
    double over = frac - kBound[extra_digits(whole)];
    if (over > -1e-9 && over < 1e-9) return exact_fixed(a, fixed);
    *fixed = static_cast<int64_t>(whole + (over > 0.0 ? 1u : 0u));
    return true;
}

namespace {

// Pairs of digits, for writing a fixed form two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v (below 10^(2 * pairs)) as 2 * pairs digits.
[[maybe_unused]] void write_pairs(char* out, uint32_t v, int pairs) {
    for (int i = pairs - 1; i >= 0; --i) {
        std::memcpy(out + 2 * i, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
}

// The eight decimal digits of v (below 10^8, leading zeros kept) as text in one little-endian
// word: each step splits every lane in two, quotient to the lower bytes.
[[maybe_unused]] inline uint64_t eight_digits(uint32_t v) {
    uint64_t y = (v / 10000u) | (static_cast<uint64_t>(v % 10000u) << 32);
    uint64_t t = ((y * 10486u) >> 20) & 0x0000007F0000007Full;  // lane / 100, exact below 10^4
    y = t | ((y - t * 100u) << 16);
    t = ((y * 103u) >> 10) & 0x000F000F000F000Full;  // lane / 10, exact below 100
    y = t | ((y - t * 10u) << 8);
    return y + 0x3030303030303030ull;
}

// Eight digits at p as a number, or false when one of them is no digit.
bool read_eight_digits(const char* p, uint64_t* value) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if ((((v + 0x4646464646464646u) | (v - 0x3030303030303030u)) & 0x8080808080808080u) != 0) return false;
    v -= 0x3030303030303030u;
    v = (v * 10) + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >> 32;
    *value = v;
    return true;
}

}  // namespace

int moxelOpFormatFixed(char* buf, bool negative, int64_t fixed) {
    int n = 0;
    if (negative) buf[n++] = '-';
    uint64_t v = static_cast<uint64_t>(fixed);
    uint64_t whole = v / kFixedUnit;
    if (whole < 10) buf[n++] = static_cast<char>('0' + whole);
    else n += moxelFormatUnsigned(buf + n, whole);
    uint64_t frac = v % kFixedUnit;  // 15 digits: seven, then eight, in 32-bit halves
    uint32_t high = static_cast<uint32_t>(frac / 100000000u), low = static_cast<uint32_t>(frac % 100000000u);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Reals are formatted in loops: eight digits at a time in one word. The point goes over the
    // leading zero of the seven.
    uint64_t digits = eight_digits(high);
    std::memcpy(buf + n, &digits, 8);
    buf[n] = '.';
    digits = eight_digits(low);
    std::memcpy(buf + n + 8, &digits, 8);
    n += 16;
#else
    buf[n++] = '.';
    buf[n] = static_cast<char>('0' + high / 1000000u);
    write_pairs(buf + n + 1, high % 1000000u, 3);
    write_pairs(buf + n + 7, low, 4);
    n += 15;
#endif
    buf[n] = '\0';
    return n;
}

bool moxelOpReadFixed(const char* text, size_t len, bool* negative, int64_t* fixed) {
    *negative = text[0] == '-';
    const char* p = text + (*negative ? 1 : 0);
    if (len != (*negative ? 18u : 17u) || p[1] != '.' || p[0] < '0' || p[0] > '8') return false;
    uint64_t high, low;  // decimals 1-8 and 8-15
    if (!read_eight_digits(p + 2, &high) || !read_eight_digits(p + 9, &low)) return false;
    *fixed = static_cast<int64_t>(static_cast<uint64_t>(p[0] - '0') * kFixedUnit + high * 10000000u + low % 10000000u);
    return true;
}


// The "%.15f" form that format_double gives (17 significant digits, then zeros, rounded half up
// on those digits), built without its general format parsing: reals are formatted in loops.
// Special values go the general way.
int moxelOpFormatReal(char* buf, double value) {
    int64_t fixed;
    if (moxelOpRealFixed(value, &fixed)) return moxelOpFormatFixed(buf, std::signbit(value), fixed);
    if (!std::isfinite(value)) {
        int n = format_double(buf, MOXEL_REAL_TEXT_SIZE, "%.15f", value);
        if (n < 0 || n >= MOXEL_REAL_TEXT_SIZE) {  // cannot happen for a double; never a cut number
            std::memcpy(buf, "0", 2);
            return 1;
        }
        return n;
    }
    constexpr int decimals = 15;
    int n = 0;
    if (std::signbit(value)) buf[n++] = '-';
    // digits[0] takes a carry; digits[1..] are the significant digits, zero padded.
    char digits[400];
    int count = 1, decpt = 1;
    digits[0] = '0';
    if (value != 0.0) {
        char sci[40];
        auto res = std::to_chars(sci, sci + sizeof sci - 1, std::fabs(value), std::chars_format::scientific, 16);
        *res.ptr = '\0';
        digits[1] = sci[0];
        std::memcpy(digits + 2, sci + 2, 16);
        count = 18;
        int exponent = 0;
        for (const char* q = sci + 20; *q >= '0' && *q <= '9'; ++q) exponent = exponent * 10 + (*q - '0');
        decpt = (sci[19] == '-' ? -exponent : exponent) + 1;
        int keep = decpt + decimals;  // digits kept in front of the rounding position
        if (keep < 0) {
            count = 1;  // everything rounds away
        } else {
            while (count < keep + 2) digits[count++] = '0';
            char next = digits[keep + 1];
            count = keep + 1;
            if (next >= '5') {
                int i = count - 1;
                while (digits[i] == '9') digits[i--] = '0';
                ++digits[i];
            }
        }
    }
    const char* d = digits + 1;
    int dn = count - 1;
    if (digits[0] != '0') {  // the carry made a new leading digit
        d = digits;
        dn = count;
        ++decpt;
    }
    auto digit_at = [&](int i) { return i >= 0 && i < dn ? d[i] : '0'; };
    if (value == 0.0 || decpt <= 0) {
        buf[n++] = '0';
    } else {
        for (int i = 0; i < decpt; ++i) buf[n++] = digit_at(i);
    }
    buf[n++] = '.';
    for (int i = 0; i < decimals; ++i) buf[n++] = value == 0.0 ? '0' : digit_at(decpt + i);
    buf[n] = '\0';
    return n;
}

// ---- Commands ---------------------------------------------------------------------------------------

int moxelCommandMath(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    MathOp op = math_op(argv[0]);
    if (moxelOpIsRealText(argv[1]) || moxelOpIsRealText(argv[2])) return math_reals(interp, op, argv);
    return math_integers(interp, op, argc, argv);
}

int moxelCommandCombiMath(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool is_unsigned = false;
    for (int i = 3; i < argc; ++i)
        if (std::strcmp(argv[i], "-unsigned") == 0) is_unsigned = true;
    MathOp op = combi_op(argv[0]);

    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    const char* current = argv[1];
    if (var) {
        if (refuse_write(interp, argv[0], var, argv[1])) return MOXEL_ERROR;
        current = var_text(var);
        if (!*current) current = "0";
    }
    const char* operand = argv[2];

    char buf[MOXEL_REAL_TEXT_SIZE];
    int n = 0;
    if (moxelOpIsRealText(current) || moxelOpIsRealText(operand)) {
        double a = read_atof(current), b = read_atof(operand), r = 0.0;
        switch (op) {
        case OP_ADD: r = a + b; break;
        case OP_SUB: r = a - b; break;
        case OP_MUL: r = a * b; break;
        case OP_DIV:
            if (b == 0.0) {
                moxelReportError(interp, "%s: Division by zero at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                                 moxelProcName(interp));
                return MOXEL_ERROR;
            }
            r = a / b;
            break;
        default:
            moxelReportError(interp, "%s: Unhandled float operator at level %i in %s\r\n", argv[0],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        n = moxelOpFormatReal(buf, r);
    } else {
        int64_t a = atoi64(current), b = atoi64(operand);
        uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b), r = 0;
        switch (op) {
        case OP_ADD: r = ua + ub; break;
        case OP_SUB: r = ua - ub; break;
        case OP_MUL: r = ua * ub; break;
        case OP_DIV:
            if (b == 0) {
                moxelReportError(interp, "%s: Division by zero at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                                 moxelProcName(interp));
                return MOXEL_ERROR;
            }
            r = is_unsigned ? ua / ub : static_cast<uint64_t>(moxelIntDiv(a, b));
            break;
        case OP_AND: r = ua & ub; break;
        case OP_OR: r = ua | ub; break;
        case OP_XOR: r = ua ^ ub; break;
        default:
            moxelReportError(interp, "%s: Unhandled integer operator at level %i in %s\r\n", argv[0],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        n = is_unsigned ? moxelFormatUnsigned(buf, r) : moxelFormatInt(buf, static_cast<int64_t>(r));
    }
    if (var) store_in_record(var, buf, n);
    moxelSetShortResult(interp, buf, n);
    return MOXEL_OK;
}

int moxelCommandIncr(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool is_unsigned = false;
    int32_t width = 0;
    for (int i = 2; i < argc; ++i) {
        if (strcasecmp(argv[i], "-unsigned") == 0) {
            is_unsigned = true;
        } else if (strcasecmp(argv[i], "-width") == 0 && i + 1 < argc) {
            width = atol32(argv[++i]);
            if (width < 0) width = 0;
        }
    }
    uint64_t step = argc >= 3 ? static_cast<uint64_t>(atoi64(argv[2])) : 1u;
    bool down = argv[0][0] == '-' || argv[0][0] == 'd';
    const char* name = argv[1];
    char buf[24];
    int n;

    // An ordinary variable is read and written through its record: one lookup, not two.
    moxelVar* plain = moxelFindPlainVar(interp, name);
    moxelVar* var = plain ? plain : moxelGetVar(interp, name, -1);
    if (!var) {
        char* element = nullptr;
        if (moxelIsArrayRef(name) && moxelLookupVar(interp, name, &element, 0)) {
            const char* value = element ? element : "";
            if (!is_numeric_text(value) && !is_number_text(value)) {
                moxelReportError(interp, "%s: Array argument '%s' is not a number at level %i in %s\r\n", argv[0],
                                 value, moxelFrameLevel(interp), moxelProcName(interp));
                return MOXEL_ERROR;
            }
            uint64_t v = static_cast<uint64_t>(atoi64(value));
            v = down ? v - step : v + step;
            if (is_unsigned) n = moxelFormatUnsigned(buf, v);
            else if (width == 8) n = moxelFormatUnsigned(buf, v & 0xFFu);
            else if (width == 16) n = moxelFormatUnsigned(buf, v & 0xFFFFu);
            else if (width == 32) n = moxelFormatUnsigned(buf, v & 0xFFFFFFFFu);
            else n = moxelFormatInt(buf, static_cast<int64_t>(v));  // width 0, and widths without a form
            int code = moxelArraySetChecked(interp, name, buf, 0, 0, 0);
            if (code != MOXEL_OK) {
                moxelSetResult(interp, "", 0);
                return code;
            }
            moxelSetShortResult(interp, buf, n);
            return MOXEL_OK;
        }
        if (!is_numeric_text(name) && !is_number_text(name)) {
            moxelReportError(interp, "%s: '%s' is neither scalar or number at level %i in %s\r\n", argv[0], name,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    } else if (var->is_constant) {
        refuse_write(interp, argv[0], var, name);
        return MOXEL_ERROR;
    }
    const char* operand = var ? var_text(var) : name;
    int64_t value = 0;
    if (moxelParseInteger(interp, operand, &value)) {
        moxelReportError(interp, "%s: Unknown type %s at level %i in %s\r\n", argv[0], operand, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // incr's kernel computes and, for an ordinary variable, stores (as the inline incr does).
    int64_t delta = down ? moxelIntSub(0, static_cast<int64_t>(step)) : static_cast<int64_t>(step);
    n = moxelIncrPlainVar(plain, value, delta, is_unsigned, buf);
    if (!plain && var && moxelSetVar(interp, name, buf)) return MOXEL_ERROR;
    moxelSetShortResult(interp, buf, n);
    return MOXEL_OK;
}

int moxelCommandPreIncrement(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (var && var->is_constant) {
        refuse_write(interp, argv[0], var, argv[1]);
        return MOXEL_ERROR;
    }
    const char* operand = var ? var_text(var) : argv[1];
    int64_t value = 0;
    if (moxelParseInteger(interp, operand, &value)) {
        moxelReportError(interp, "%s: Unknown type %s at level %i in %s\r\n", argv[0], operand, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char buf[24];
    int n = moxelFormatInt(buf, static_cast<int64_t>(static_cast<uint64_t>(value) + 1u));
    if (var && moxelSetVar(interp, argv[1], buf)) return MOXEL_ERROR;
    moxelSetShortResult(interp, buf, n);
    return MOXEL_OK;
}

int moxelCommandNot(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool is_unsigned = false;
    if (argc >= 3) {
        if (!has_word_nocase(argc, argv, 2, "-unsigned")) return moxelWrongArgs(interp, argc, argv);
        is_unsigned = true;
    }
    const char* value = argv[1];
    if (!*value) {
        moxelSetShortResult(interp, "1", 1);
        return MOXEL_OK;
    }
    bool hex = value[0] == '0' && value[1] == 'x' && value[2] && is_xdigit_text(value + 2);
    if (!hex && !is_number_text(value)) {
        moxelReportError(interp, "%s: Invalid argument '%s' (expected a number) at level %i in %s\r\n", argv[0],
                         value, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int64_t v = 0;
    if (moxelParseInteger(interp, value, &v)) {
        moxelReportError(interp, "%s: Unknown type %s at level %i in %s\r\n", argv[0], value, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    uint64_t r = argv[0][0] == '!' ? (v == 0 ? 1u : 0u) : ~static_cast<uint64_t>(v);
    if (is_unsigned) set_uint_result(interp, r);
    else moxelSetResultInt(interp, static_cast<int64_t>(r));
    return MOXEL_OK;
}

int moxelCommandTernary(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    interp->last_code = 0;
    char* value = nullptr;  // the condition's value text; NULL when there is none
    int code;
    if (g_flow_via_eval) {
        code = moxelEval(interp, argv[1], 0);
        if (interp->result && *interp->result) value = interp->result;
    } else {
        code = moxelExprEval(interp, argv[1], &value);
        if (value && !*value) {
            std::free(value);
            value = nullptr;
        }
    }
    bool owned = !g_flow_via_eval;
    if (code != MOXEL_OK || !value) {
        if (value != interp->result) moxelSetResult(interp, value ? value : "", 0);
        if (owned) std::free(value);
        return code;
    }
    bool truth = atof_text(value) != 0.0;
    if (owned) std::free(value);
    const char* branch = argv[2];
    if (!truth) branch = argc >= 5 && std::strcmp(argv[3], ":") == 0 ? argv[4] : argv[3];
    return moxelEval(interp, branch, 0);
}

int moxelCommandPrecision(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* text = argv[1];
    size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t')) --len;
    size_t rightmost = 0;
    bool have_digit = false, have_dot = false;
    size_t i = len;
    while (i > 0) {
        --i;
        char c = text[i];
        if (c == '.') {
            have_dot = true;
            break;
        }
        if (!have_digit && c >= '1' && c <= '9') {
            have_digit = true;
            rightmost = i;
        }
    }
    char buf[24];
    int n = moxelFormatUnsigned(buf, have_dot && have_digit ? rightmost - i : 0);
    moxelSetShortResult(interp, buf, n);
    return MOXEL_OK;
}
