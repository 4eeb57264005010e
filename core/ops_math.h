// The prefix operator commands: two-operand arithmetic, bit and logic operators, compound
// assignment, the increment family, bitwise and logical not, the conditional command `?` and
// `precision`. The expression evaluator builds calls of these handlers, so their result texts are
// also the values of expressions; they may be called directly with operand words.
#pragma once

#include <cstdint>

#include "core/interp.h"

// + - * / ** >> << % & | ^ && ||   op a b ?width?
int moxelCommandMath(moxelInterp* interp, int argc, char** argv, void* privdata);
// += -= *= /= &= |= ^=   op name-or-value operand ?-unsigned?
int moxelCommandCombiMath(moxelInterp* interp, int argc, char** argv, void* privdata);
// ++ -- incr decr   op name ?step? ?-unsigned? ?-width bits?
int moxelCommandIncr(moxelInterp* interp, int argc, char** argv, void* privdata);
// +++ name-or-value
int moxelCommandPreIncrement(moxelInterp* interp, int argc, char** argv, void* privdata);
// ~ !   op value ?-unsigned?
int moxelCommandNot(moxelInterp* interp, int argc, char** argv, void* privdata);
// ? condition then-script ?:? else-script
int moxelCommandTernary(moxelInterp* interp, int argc, char** argv, void* privdata);
// precision number
int moxelCommandPrecision(moxelInterp* interp, int argc, char** argv, void* privdata);

// ---- Shared by the operator families -----------------------------------------------------------
// 1 when an operand counts as a real: its first character is a digit, ".", "+" or "-" and the text
// is a plain decimal with exactly one "." ("1.5", ".5", "-2.").
int moxelOpIsRealText(const char* text);
// Prefixed reading of an integer operand (0x, 0b, 0o, &h, &b, else decimal); 0 for an unknown
// "&" form.
int64_t moxelOpReadInteger(const char* text);
// The "%.15f" form of a real into buf (at least MOXEL_REAL_TEXT_SIZE bytes): never cut. Returns
// the length.
constexpr int MOXEL_REAL_TEXT_SIZE = 512;
int moxelOpFormatReal(char* buf, double value);

// ---- Reals between operators ---------------------------------------------------------------------
// What the expression engine needs to pass a real from one operator to the next without its text,
// giving each operator the value its text would read back as.
// A real operand text read as the handlers read it: 1 with *value for a text moxelOpIsRealText
// takes, else 0 (nothing stored).
int moxelOpReadReal(const char* text, double* value);
// The real kernel of + - * / ** and % (op: the operator's first character, '^' for **): false for
// a division or remainder by zero and for a product of two factors of 2^31 or more, which the
// handler answers itself.
// Inline: reals are worked in loops.
bool moxelOpRealPowMod(char op, double a, double b, double* r);
inline bool moxelOpRealResult(char op, double a, double b, double* r) {
    switch (op) {
        case '+': *r = a + b; return true;
        case '-': *r = a - b; return true;
        case '*':
            if (a >= 2147483647.0 && b >= 2147483647.0) return false;
            *r = a * b;
            return true;
        case '/':
            if (b == 0.0) return false;
            *r = a / b;
            return true;
        default: return moxelOpRealPowMod(op, a, b, r);
    }
}
// The digits of the "%.15f" form of value as one integer (the text is [-]fixed / 10^15, negative as
// value's sign bit), worked out exactly without formatting: false where that is not done (a real
// of 8 or more, one below 1e-6 other than zero, a tie in the seventeenth digit, inf, nan).
bool moxelOpRealFixed(double value, int64_t* fixed);
// The text of that form into buf (at least 24 bytes); returns the length.
int moxelOpFormatFixed(char* buf, bool negative, int64_t fixed);
// The value the text of a fixed form reads back as. Both are exact doubles below 2^53: the
// quotient is the text's correctly rounded value.
inline double moxelOpFixedValue(bool negative, int64_t fixed) {
    double v = static_cast<double>(fixed) / 1e15;
    return negative ? -v : v;
}
// The fixed form of a text of length len that is exactly such a text with less than 9 before the
// point ("-0.125000000000000", "3.141592653589793"): false for any other text.
bool moxelOpReadFixed(const char* text, size_t len, bool* negative, int64_t* fixed);
