// The big command: one operator applied to decimal big numbers written as text, the result
// answered as text; a few operators change a variable, graph draws the digits, debug switches the
// division trace. And bigtest, a small check of the host routines.
#include <strings.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/console.h"
#include "plugins/bignum/bignum.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(119, "20191206", "Moxel Tcl Big Number Math Plugin", false);
MOXEL_PLUGIN_COMMANDS("big", "bigtest");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandBigNum", "dorvoCommandBigTest");

// Records the line last passed, which the catch-all handler of the big command prints when an
// unexpected exception arrives.
#define CHECKPOINT() (moxel_source_line = __LINE__)

namespace {

// One invocation, passed to every operator. The pointers are borrowed from the caller's argument
// array, and operands start at argv[2].
struct big_call {
    moxelInterp* interp;
    int argc;
    char** argv;
    const char* word;  // the command word
    const char* op;    // the operator
};

// fib and fact take arguments below these.
constexpr int64_t kFibLimit = 30001;
constexpr int64_t kFactLimit = 1001;

// An operand as a message shows it: a long one is cut.
std::string shown(const char* text) {
    // A null pointer is shown as an empty string, since std::string can't be built from null.
    std::string s = text ? text : "";
    if (s.size() > 40) s = s.substr(0, 40) + "...";
    return s;
}

// Prints a failure line and makes it the result; 1.
int fail(big_call& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text is cut at 511 characters by vsnprintf. The return value is the command's failure code,
// so an operator can end with a single return of this call.
int fail(big_call& c, const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ConsolePrintf("%s\n", text);
    moxel_set_result(c.interp, text);
    return 1;
}

// The exception report (command word, checkpoint and detail in the error colour); the result
// names the failure.
int report(big_call& c, const char* detail) {
    moxel_exception_report(c.word, detail);
    moxel_set_result(c.interp, (std::string(c.word) + " " + c.op + ": " + detail).c_str());
    return 1;
}

// Sets the result to "0" and still returns the failure code, so a script that ignores the code
// reads a number.
int division_by_zero(big_call& c) {
    moxel_exception_report(c.word, "Division by zero");
    moxel_set_result(c.interp, "0");
    return 1;
}

int overflow(big_call& c) {
    return fail(c, "%s %s: ERROR Overflow in big number > %i digits", c.word, c.op, BIGNUM_MAX_DIGITS);
}

// When this returns false the message has been printed and the result set, so callers just return
// 1. Null or empty text reads as 0, and a fraction is dropped: "3.7" gives 3.
bool number(big_call& c, const char* text, bignum& out) {
    switch (bignum::from_text(text, out)) {
        case BIGNUM_OK: return true;
        case BIGNUM_OVERFLOW: overflow(c); return false;
        default: fail(c, "%s %s: '%s' is not a number", c.word, c.op, shown(text).c_str()); return false;
    }
}
// The index isn't checked against argc. The dispatch in run_big ensures that argv[2] exists for
// the unary table and argv[3] for the binary one; anything further must be tested by the operator.
bool operand(big_call& c, int index, bignum& out) { return number(c, c.argv[index], out); }
// Stops at the first bad operand, so one message is printed even when both are wrong.
bool operands(big_call& c, bignum& a, bignum& b) { return operand(c, 2, a) && operand(c, 3, b); }

int answer_text(big_call& c, const std::string& text) {
    moxel_set_result(c.interp, text.c_str());
    return 0;
}
// The digit limit is tested on the way out as well as on input, because two operands within the
// limit can have a product beyond it.
int answer(big_call& c, const bignum& v) {
    if (!v.fits()) return overflow(c);
    return answer_text(c, v.to_text());
}
int answer_flag(big_call& c, bool flag) { return answer_text(c, flag ? "1" : "0"); }

// A count (exponent, shift, width) of at least 0; one past 63 bits counts as the largest.
uint64_t count_of(const bignum& v) {
    int64_t n = 0;
    return v.to_int64(n) ? static_cast<uint64_t>(n) : UINT64_MAX;
}

// The bit width of word 4: 0 (no mask) when absent or below 1.
bool width_of(big_call& c, uint64_t& width) {
    width = 0;
    if (c.argc < 5) return true;
    bignum w;
    if (!operand(c, 4, w)) return false;
    if (!w.is_negative()) width = count_of(w);
    return true;
}

// A width of 0 copies x unchanged. Any status other than BIGNUM_OK from the mask is reported as an
// overflow.
bool masked(big_call& c, const bignum& x, uint64_t width, bignum& out) {
    if (!width) {
        out = x;
        return true;
    }
    if (bignum::mask_bits(x, width, out) == BIGNUM_OK) return true;
    overflow(c);
    return false;
}

// The quotient a / b with 18 decimals, truncated toward zero: "-" only when the digits are not
// all zero.
std::string decimal_text(const bignum& a, const bignum& b) {
    bignum q, r;
    bignum::divide(bignum::abs(a), bignum::abs(b), q, r);
    bignum scale;
    bignum::from_text("1000000000000000000", scale);
    bignum f = bignum::quotient(bignum::multiply(r, scale), bignum::abs(b));
    std::string digits = f.to_text();
    bool negative = a.is_negative() != b.is_negative() && !(q.is_zero() && f.is_zero());
    // The remainder is below the divisor, so f is below 10^18 and has at most 18 digits; the
    // padding length therefore can't go below zero. The zeros restore places that the integer form
    // of f loses.
    return (negative ? "-" : "") + q.to_text() + "." + std::string(18 - digits.size(), '0') + digits;
}

// ---- Binary operators -------------------------------------------------------------------------

// The operators whose answer is one number made of the two.
template <bignum (*binary)(const bignum&, const bignum&)>
int op_binary(big_call& c) {
    CHECKPOINT();
    bignum a, b;
    if (!operands(c, a, b)) return 1;
    return answer(c, binary(a, b));
}
bignum larger(const bignum& a, const bignum& b) { return bignum::max(a, b); }
bignum smaller(const bignum& a, const bignum& b) { return bignum::min(a, b); }

// /, % and fmod: a zero divisor is reported.
template <bignum (*division)(const bignum&, const bignum&)>
int op_division(big_call& c) {
    CHECKPOINT();
    bignum a, b;
    if (!operands(c, a, b)) return 1;
    // Tested before the call, so the division functions used through this template don't meet a
    // zero divisor.
    if (b.is_zero()) return division_by_zero(c);
    return answer(c, division(a, b));
}
// fmod: the remainder of the magnitudes, except that a smaller a of the divisor's sign is its own
// remainder (-1 and -2 give -1).
bignum modulo_of_magnitudes(const bignum& a, const bignum& b) {
    bignum ma = bignum::abs(a), mb = bignum::abs(b);
    // The stored value is returned with its sign. With -1 and 2 the signs differ, so the modulo is
    // taken of 1 and 2 instead.
    if (!a.is_zero() && a.negative == b.negative && ma < mb) return a;
    return bignum::modulo(ma, mb);
}

// Relations answer 1 or 0 as text. Both operands are read before the relation is asked, so there
// is no short circuit: an unreadable second word fails "||" even when the first is nonzero.
template <bool (*relation)(const bignum&, const bignum&)>
int op_compare(big_call& c) {
    CHECKPOINT();
    bignum a, b;
    if (!operands(c, a, b)) return 1;
    return answer_flag(c, relation(a, b));
}
bool rel_eq(const bignum& a, const bignum& b) { return a == b; }
bool rel_ne(const bignum& a, const bignum& b) { return a != b; }
bool rel_gt(const bignum& a, const bignum& b) { return a > b; }
bool rel_lt(const bignum& a, const bignum& b) { return a < b; }
bool rel_ge(const bignum& a, const bignum& b) { return a >= b; }
bool rel_le(const bignum& a, const bignum& b) { return a <= b; }
// Truth here means nonzero, so negative numbers count as true.
bool rel_and(const bignum& a, const bignum& b) { return !a.is_zero() && !b.is_zero(); }
bool rel_or(const bignum& a, const bignum& b) { return !a.is_zero() || !b.is_zero(); }

// & and | mask both operands when a width is given.
template <bignum (*bits)(const bignum&, const bignum&)>
int op_bits(big_call& c) {
    CHECKPOINT();
    bignum a, b, ma, mb;
    uint64_t width = 0;
    if (!operands(c, a, b) || !width_of(c, width)) return 1;
    if (!masked(c, a, width, ma) || !masked(c, b, width, mb)) return 1;
    return answer(c, bits(ma, mb));
}

// The checks inside pow are bounds that let some oversized powers through. A one-digit base such
// as 9 passes its digit test with any exponent, so answer still has to measure the finished
// number.
int op_pow(big_call& c) {
    CHECKPOINT();
    bignum a, e, r;
    if (!operands(c, a, e)) return 1;
    // pow casts its exponent to unsigned and has no case for negative ones, so they must be turned
    // away here.
    if (e.is_negative()) return fail(c, "%s %s: Negative exponent %s", c.word, c.op, shown(c.argv[3]).c_str());
    if (bignum::pow(a, e, r) != BIGNUM_OK) return overflow(c);
    return answer(c, r);
}

int op_rnd(big_call& c) {
    CHECKPOINT();
    bignum lo, hi;
    if (!operands(c, lo, hi)) return 1;
    // Equal bounds are allowed; only a reversed pair is refused.
    if (lo > hi)
        return fail(c, "%s %s: Lower bound %s is above the upper bound %s", c.word, c.op, shown(c.argv[2]).c_str(),
                    shown(c.argv[3]).c_str());
    return answer(c, bignum::rnd(lo, hi));
}

// Shared by both directions. The shift comes first and the mask second, so bits moved above the
// width are cut from the result. A left shift can report an overflow, while a right shift returns
// its value directly.
int op_shift(big_call& c, bool left) {
    CHECKPOINT();
    bignum a, n, shifted, r;
    uint64_t width = 0;
    if (!operands(c, a, n) || !width_of(c, width)) return 1;
    // Must stand before count_of, which expects a value of at least 0.
    if (n.is_negative()) return fail(c, "%s %s: Negative shift count %s", c.word, c.op, shown(c.argv[3]).c_str());
    if (left) {
        if (bignum::shift_left(a, count_of(n), shifted) != BIGNUM_OK) return overflow(c);
    } else {
        shifted = bignum::shift_right(a, count_of(n));
    }
    if (!masked(c, shifted, width, r)) return 1;
    return answer(c, r);
}
int op_shift_left(big_call& c) { return op_shift(c, true); }
int op_shift_right(big_call& c) { return op_shift(c, false); }

int op_fdiv(big_call& c) {
    CHECKPOINT();
    bignum a, b;
    if (!operands(c, a, b)) return 1;
    if (b.is_zero()) return division_by_zero(c);
    // The text holds a decimal point and goes out directly, without the digit check that answer
    // makes on a bignum.
    return answer_text(c, decimal_text(a, b));
}

// Averages all words from argv[2] on. For 1, 2 and 2 the sum is 5 and the divisor 3, so the answer
// is 1.666666666666666666, truncated and not rounded.
int op_mean(big_call& c) {
    CHECKPOINT();
    for (int i = 2; i < c.argc; ++i) {
        // Looked for before any word is added, because the number reader would accept "2.5" and
        // quietly use 2.
        if (strchr(c.argv[i], '.')) {
            ConsolePrintf("Error: big mean does not accept float values\r\n");
            moxel_set_result(c.interp, "Error: big mean does not accept float values");
            return 1;
        }
    }
    bignum sum;
    for (int i = 2; i < c.argc; ++i) {
        bignum v;
        if (!operand(c, i, v)) return 1;
        sum = bignum::add(sum, v);
    }
    // The binary table is used with at least four words, so the divisor is 2 or more.
    return answer_text(c, decimal_text(sum, bignum(c.argc - 2)));
}

// ---- Variable operators -----------------------------------------------------------------------

enum class assign_kind { MUL, DIV, XOR, AND, OR, ADD, SUB };

// The value is written back through the host's assignment, which keeps the host's own bookkeeping
// of the record (its length, links, the changed flag), writes array elements and refuses constants.
int store(big_call& c, const char* name, const bignum& r) {
    if (!r.fits()) return overflow(c);
    std::string text = r.to_text();
    if (moxel_assign(c.interp, name, text.c_str()) != 0) {
        // The host has reported why (a constant, a record of another type).
        std::string why = std::string(c.word) + " " + c.op + ": Can't set variable '" + shown(name) + "'";
        // Sets the result without printing, since fail would put a second message on the console.
        moxel_set_result(c.interp, why.c_str());
        return 1;
    }
    return answer_text(c, text);
}

// A host without the get_var entry behaves as if the variable didn't exist.
moxelVar* find_var(big_call& c, const char* name) {
    return moxel_host.get_var ? moxel_host.get_var(c.interp, name, -1) : nullptr;
}

// Common path of the operators that change a variable: argv[2] is its name and argv[3] the
// operand. The current value comes from the variable's record or from an array element, is
// combined with the operand, and goes back through store. Each failure returns before store is
// reached, so the variable keeps its value.
int op_assign(big_call& c, assign_kind kind) {
    CHECKPOINT();
    const char* name = c.argv[2];
    moxelVar* var = find_var(c, name);
    const char* value = var ? reinterpret_cast<moxelVarView*>(var)->value : nullptr;
    // An array element has no record of its own that get_var finds: read it as set would.
    char* element = nullptr;
    if (!var && strchr(name, '(')) moxel_read_var(c.interp, name, &element);
    // Frees the element's text with the host's own function on every way out. It must live until
    // number has read the text, because value points into it.
    std::unique_ptr<char, void (*)(void*)> element_owner(element, moxel_host.host_free);
    if (element) value = element;
    bool exists = var || element;
    bignum x, b, r;
    // x was built as zero and stays so: "+=" with 5 on a missing variable stores 5. "-=" on a
    // missing variable is an error, and so are the other kinds, under a different message.
    if (!exists && kind == assign_kind::ADD) {
        // A missing variable starts from 0; it is made only when the sum can be stored.
    } else if (!exists && kind == assign_kind::SUB) {
        return report(c, "Invalid variable");
    } else if (!value) {
        return report(c, "Invalid variable argument");
    } else if (!number(c, value, x)) {
        return 1;
    }
    // Read after the variable, so when both are bad the message is about the variable.
    if (!operand(c, 3, b)) return 1;
    switch (kind) {
        case assign_kind::MUL: r = bignum::multiply(x, b); break;
        case assign_kind::DIV:
            if (b.is_zero()) return division_by_zero(c);
            r = bignum::quotient(x, b);
            break;
        case assign_kind::XOR: r = bignum::bit_xor(x, b); break;
        case assign_kind::AND:
        case assign_kind::OR: {
            // Only these two kinds look at a width in word 4. It masks the old value and the
            // operand before they are combined.
            uint64_t width = 0;
            bignum mx, mb;
            if (!width_of(c, width) || !masked(c, x, width, mx) || !masked(c, b, width, mb)) return 1;
            r = kind == assign_kind::AND ? bignum::bit_and(mx, mb) : bignum::bit_or(mx, mb);
            break;
        }
        case assign_kind::ADD: r = bignum::add(x, b); break;
        case assign_kind::SUB: r = bignum::subtract(x, b); break;
    }
    return store(c, name, r);
}
int op_mul_assign(big_call& c) { return op_assign(c, assign_kind::MUL); }
int op_div_assign(big_call& c) { return op_assign(c, assign_kind::DIV); }
int op_xor_assign(big_call& c) { return op_assign(c, assign_kind::XOR); }
int op_and_assign(big_call& c) { return op_assign(c, assign_kind::AND); }
int op_or_assign(big_call& c) { return op_assign(c, assign_kind::OR); }
int op_add_assign(big_call& c) { return op_assign(c, assign_kind::ADD); }
int op_sub_assign(big_call& c) { return op_assign(c, assign_kind::SUB); }

// ++ and --: the value of the variable named by the word when there is one (which then takes the
// result), else the word itself.
int op_step(big_call& c, bool up) {
    CHECKPOINT();
    const char* name = c.argv[2];
    moxelVar* var = find_var(c, name);
    const char* text = name;
    if (var) {
        text = reinterpret_cast<moxelVarView*>(var)->value;
        // A record without a text value can't be read as a number, so it is reported before
        // parsing.
        if (!text) return report(c, "Invalid variable argument");
    }
    bignum v;
    if (!number(c, text, v)) return 1;
    bignum r = up ? bignum::increment(v) : bignum::decrement(v);
    if (var) return store(c, name, r);
    return answer(c, r);
}
int op_increment(big_call& c) { return op_step(c, true); }
int op_decrement(big_call& c) { return op_step(c, false); }

// ---- Unary operators --------------------------------------------------------------------------

template <bignum (*unary)(const bignum&)>
int op_unary(big_call& c) {
    CHECKPOINT();
    bignum v;
    if (!operand(c, 2, v)) return 1;
    return answer(c, unary(v));
}

int op_pow2(big_call& c) {
    CHECKPOINT();
    bignum n, r;
    if (!operand(c, 2, n)) return 1;
    if (n.is_negative()) return fail(c, "%s %s: Negative exponent %s", c.word, c.op, shown(c.argv[2]).c_str());
    // pow2 hands over to pow, so the exponent's sign is checked here for the same reason as in
    // op_pow.
    if (bignum::pow2(n, r) != BIGNUM_OK) return overflow(c);
    return answer(c, r);
}

// is_even and !: 1 or 0.
template <bool (*test)(const bignum&)>
int op_test(big_call& c) {
    CHECKPOINT();
    bignum v;
    if (!operand(c, 2, v)) return 1;
    return answer_flag(c, test(v));
}
bool is_zero(const bignum& v) { return v.is_zero(); }

int op_fib(big_call& c) {
    CHECKPOINT();
    bignum v;
    int64_t n = 0;
    if (!operand(c, 2, v)) return 1;
    // to_int64 is tried first and n is used only if it succeeds. The range test then makes the
    // cast to 32 bits exact.
    if (!v.to_int64(n) || n < 0 || n >= kFibLimit)
        return fail(c, "%s %s: Value %s out of range", c.word, c.op, shown(c.argv[2]).c_str());
    return answer(c, bignum::fib(static_cast<uint32_t>(n)));
}

int op_fact(big_call& c) {
    CHECKPOINT();
    bignum v;
    int64_t n = 0;
    if (!operand(c, 2, v)) return 1;
    // The sign is tested before the conversion, because to_int64 fails for huge values of either
    // sign and a huge negative one would otherwise be called too big.
    if (v.is_negative()) return fail(c, "%s %s: Value %s out of range", c.word, c.op, shown(c.argv[2]).c_str());
    if (!v.to_int64(n) || n >= kFactLimit) return report(c, "Argument too big");
    return answer(c, bignum::fact(static_cast<uint32_t>(n)));
}

int op_sqrt(big_call& c) {
    CHECKPOINT();
    bignum v;
    if (!operand(c, 2, v)) return 1;
    // Refused before the call, so bignum::sqrt gets zero or a positive value from here.
    if (v.is_negative())
        return fail(c, "%s %s: Square root of a negative number %s", c.word, c.op, shown(c.argv[2]).c_str());
    return answer(c, bignum::sqrt(v));
}

// Reads base 2 text, so it can't use operand and maps the three kinds of status to messages
// itself.
int op_bintoint(big_call& c) {
    CHECKPOINT();
    bignum v;
    switch (bignum::from_binary(c.argv[2], v)) {
        case BIGNUM_OK: return answer(c, v);
        case BIGNUM_OVERFLOW: return overflow(c);
        default: return fail(c, "%s %s: '%s' is not a binary number", c.word, c.op, shown(c.argv[2]).c_str());
    }
}

// Sets a global switch that stays in force for later commands. Any word but "on", in lower case,
// turns the trace off.
int op_debug(big_call& c) {
    CHECKPOINT();
    bignum_division_trace = strcmp(c.argv[2], "on") == 0;
    return 0;
}

// ---- inttobin and graph (3 or 4 words) --------------------------------------------------------

int op_inttobin(big_call& c) {
    CHECKPOINT();
    // Looks at the text and not the value, so "-0" is refused as well.
    if (c.argv[2][0] == '-')
        return fail(c, "%s %s %s: Error -ve numbers not handled", c.word, c.op, shown(c.argv[2]).c_str());
    bignum v;
    if (!operand(c, 2, v)) return 1;
    // The option is compared without regard to case; a different fourth word is ignored and the
    // prefix stays.
    bool prefix = !(c.argc == 4 && strcasecmp(c.argv[3], "-noprefix") == 0);
    return answer_text(c, (prefix ? "0b" : "") + bignum::to_binary(v));
}

// Console colours of the digits 0 to 9.
constexpr uint16_t kDigitColours[10] = {0, 4, 12, 6, 14, 10, 9, 13, 8, 15};

// Draws the characters of argv[2] as they stand, without reading them as a number, so its length
// isn't held to the digit limit. The fourth word is either the option or a line width, where 0
// means no wrapping.
int op_graph(big_call& c) {
    CHECKPOINT();
    int64_t width = 0;
    bool newline = true;
    if (c.argc == 4) {
        if (strcasecmp(c.argv[3], "-nonewline") == 0) {
            newline = false;
        } else {
            bignum w;
            if (!operand(c, 3, w)) return 1;
            // A width too large for 64 bits becomes the largest one, which has the effect of no
            // wrapping; a hugely negative one becomes 0.
            if (!w.to_int64(width)) width = w.is_negative() ? 0 : INT64_MAX;
            if (width < 0) width = 0;
        }
    }
    int64_t column = 0;
    for (const char* p = c.argv[2]; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            SetTextAttribute(kDigitColours[*p - '0']);
            // All digits print the same character, and the colour alone tells them apart.
            ConsolePrintf("%c", 254);
        } else {
            ClearConsoleAttributes();
            ConsolePrintf("%c", *p);
        }
        // Signs, points and other characters count as columns too. With width 3, "12345" breaks
        // after the 3 and leaves 45 on the second line.
        if (width && ++column == width) {
            ConsolePrintf("\r\n");
            column = 0;
        }
    }
    // Without this the colour of the last digit would carry over to later console output.
    ClearConsoleAttributes();
    if (newline) ConsolePrintf("\r\n");
    return 0;
}

// ---- The tables -------------------------------------------------------------------------------

struct big_operator {
    const char* name;
    int (*run)(big_call&);
};

// Searched when there are at least four words. Operators that take more, such as mean or those
// with a width, check argc themselves.
const big_operator kBinary[] = {
    {"+", op_binary<bignum::add>},
    {"-", op_binary<bignum::subtract>},
    {"*", op_binary<bignum::multiply>},
    {"/", op_division<bignum::quotient>},
    {"%", op_division<bignum::modulo>},
    {"==", op_compare<rel_eq>},
    {"!=", op_compare<rel_ne>},
    {">", op_compare<rel_gt>},
    {"<", op_compare<rel_lt>},
    {">=", op_compare<rel_ge>},
    {"<=", op_compare<rel_le>},
    {"*=", op_mul_assign},
    {"/=", op_div_assign},
    {"^=", op_xor_assign},
    {"&=", op_and_assign},
    {"|=", op_or_assign},
    {"+=", op_add_assign},
    {"-=", op_sub_assign},
    {"&", op_bits<bignum::bit_and>},
    {"|", op_bits<bignum::bit_or>},
    {"&&", op_compare<rel_and>},
    {"||", op_compare<rel_or>},
    {"^", op_binary<bignum::bit_xor>},
    {"**", op_pow},
    {"pow", op_pow},
    {"max", op_binary<larger>},
    {"min", op_binary<smaller>},
    {"rnd", op_rnd},
    {"<<", op_shift_left},
    {">>", op_shift_right},
    {"fdiv", op_fdiv},
    {"mean", op_mean},
    {"fmod", op_division<modulo_of_magnitudes>},
};

// Searched with exactly three words, so the functions here may read argv[2] and nothing beyond it.
const big_operator kUnary[] = {
    {"++", op_increment},
    {"--", op_decrement},
    {"div2", op_unary<bignum::div2>},
    {"pow2", op_pow2},
    {"div10", op_unary<bignum::div10>},
    {"abs", op_unary<bignum::abs>},
    {"is_even", op_test<bignum::is_even>},
    {"fib", op_fib},
    {"fact", op_fact},
    {"sqrt", op_sqrt},
    {"bintoint", op_bintoint},
    {"~", op_unary<bignum::bit_not>},
    {"!", op_test<is_zero>},
    {"debug", op_debug},
};

// The array size is deduced, so a row can be added without changing a count. The comparison is
// case-sensitive and the answer is null when no name matches.
template <size_t N>
const big_operator* find_operator(const big_operator (&table)[N], const char* name) {
    for (const big_operator& op : table)
        if (strcmp(op.name, name) == 0) return &op;
    return nullptr;
}

// Picks the table by word count, then tries the two operators that accept three or four words.
// Which message an unknown operator gets depends on the count: three words give the syntax line,
// four "not implemented", and five or more an exception report as well.
int run_big(moxelInterp* interp, int argc, char** argv) {
    CHECKPOINT();
    const char* word = argv[0] ? argv[0] : "big";
    if (argc < 3) {
        ConsolePrintf("%s %s: Syntax is: %s <operator> value ?value?\n", word, "", word);
        moxel_set_result(interp, "");
        return 1;
    }
    big_call c{interp, argc, argv, word, argv[1]};
    // The count decides the table, so "-" with a single operand isn't found among the unary
    // operators and ends at the syntax message.
    const big_operator* op = argc >= 4 ? find_operator(kBinary, c.op) : find_operator(kUnary, c.op);
    if (op) return op->run(c);
    if (argc <= 4 && strcmp(c.op, "inttobin") == 0) return op_inttobin(c);
    if (argc <= 4 && strcmp(c.op, "graph") == 0) return op_graph(c);
    if (argc == 3)
        return fail(c, "%s %s: Syntax is: %s <operator> value ?value?", word, c.op, word);
    if (argc >= 5) moxel_exception_report(word, "Command undefined");
    return fail(c, "%s: %s not implemented", word, c.op);
}

}  // namespace

// The exported entry of the big command. Exceptions from run_big are caught inside the callback
// and become a failed command with a result text.
MOXEL_PLUGIN_EXPORT int dorvoCommandBigNum(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        try {
            return run_big(interp, argc, argv);
        } catch (const std::bad_alloc&) {
            // Memory ran out for a value: the command fails, the interpreter goes on.
            ConsolePrintf("Exception: Out of memory in bignum()\n");
            moxel_set_result(interp, "Exception: Out of memory in bignum()");
            return 1;
        } catch (...) {
            EnsureConsole(0);
            ConsolePrintf("lib moxel_bignum: Unhandled exception near line %li\n",
                          static_cast<long>(moxel_source_line));
            moxel_set_result(interp, "lib moxel_bignum: Unhandled exception in moxel_bignum.dll");
            return 1;
        }
    });
}

// Reads the variable pi and sets dllvar through the host's function table, printing what happened.
// The command itself returns 0 even when a step fails.
MOXEL_PLUGIN_EXPORT int dorvoCommandBigTest(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        moxelVar* pi = moxel_host.get_var ? moxel_host.get_var(interp, "pi", -1) : nullptr;
        const char* value = pi ? reinterpret_cast<moxelVarView*>(pi)->value : nullptr;
        if (value)
            ConsolePrintf("Pi is 0x%" PRIxPTR " '%s'\n", reinterpret_cast<uintptr_t>(pi), value);
        else
            ConsolePrintf("failed to retrieve test var pi\n");
        ConsolePrintf("Setting var dllvar to 123\n");
        // A host without set_var gives 1 here, so the printed code shows a failure and no null
        // pointer is called.
        int result = moxel_host.set_var ? moxel_host.set_var(interp, "dllvar", "123") : 1;
        ConsolePrintf("result was %i\n", result);
        return 0;
    });
}
