// The expression engine's own pieces, shared by the general evaluation (expr.cpp), its integer and
// real shortcuts (expr_int.cpp) and the loops run on numbers (numeric_loop.cpp). Nothing else
// includes it.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/expr.h"
#include "core/int_ops.h"
#include "core/interp.h"
#include "core/ops_math.h"

namespace moxel_expr {

// The operators, in the order of moxelExprOps.
enum {
    OP_POW, OP_MUL, OP_DIV, OP_MOD, OP_ADD, OP_SUB, OP_SHL, OP_SHR, OP_LT, OP_LE, OP_GT, OP_GE,
    OP_WLT, OP_WLE, OP_WGT, OP_WGE, OP_EQ, OP_NE, OP_WEQ, OP_WNE, OP_BAND, OP_BXOR, OP_BOR, OP_AND,
    OP_OR, OP_SET, OP_ADDSET, OP_SUBSET, OP_MULSET, OP_DIVSET, OP_MODSET, OP_ANDSET, OP_ORSET,
    OP_XORSET, OP_NOT, OP_BNOT, OP_COUNT
};

// The deepest postfix order a program keeps (deeper ones are walked as a tree).
constexpr int kPostfixStack = 16;

moxelCmd* op_command(moxelInterp* interp, int op);
bool plain_decimal(const char* t, int64_t* value);
int run_command_leaf(moxelInterp* interp, const moxelExprProgram* program, int32_t id, int* last_code);

// The leaves the integer pass ran (ints by leaf slot), for the general evaluation to go on from:
// the last of them a command whose result is no plain integer when text_leaf.
struct IntegerPass {
    int64_t ints[16];
    int ran = 0;
    bool text_leaf = false;
    int leaves_code = 0;
};
constexpr int kNotDone = -1;  // integer_paths: no shortcut gave the value
int integer_paths(moxelInterp* interp, moxelExprProgram* p, char** value, bool into_result, bool* produced,
                  IntegerPass* pass);

// An arithmetic or comparison operator on two integers, wrapping as the handlers do: false for
// another operator and for a division by zero (the handler reports it).
__attribute__((always_inline)) inline bool integer_op(int op, int64_t a, int64_t b, int64_t* r) {
    switch (op) {
        case OP_ADD: *r = moxelIntAdd(a, b); return true;
        case OP_SUB: *r = moxelIntSub(a, b); return true;
        case OP_MUL: *r = moxelIntMul(a, b); return true;
        case OP_DIV:
            if (b == 0) return false;
            *r = moxelIntDiv(a, b);
            return true;
        case OP_MOD:
            if (b == 0) return false;
            *r = moxelIntMod(a, b);
            return true;
        case OP_LT: *r = a < b; return true;
        case OP_LE: *r = a <= b; return true;
        case OP_GT: *r = a > b; return true;
        case OP_GE: *r = a >= b; return true;
        case OP_EQ: *r = a == b; return true;
        case OP_NE: *r = a != b; return true;
        default: return false;
    }
}

// A built-in arithmetic (math) or comparison operator with a real operand, a and b read as the
// handlers read them: a comparison's truth in *truth (the value 1 or 0), or the arithmetic's double
// in *r before its rounding to the text. false where the handler answers itself (another operator,
// a division by zero, the wide product).
enum RealOutcome { REAL_DECLINED, REAL_TRUTH, REAL_VALUE };
inline RealOutcome real_operation(int op, bool math, double a, double b, bool* truth, double* r) {
    if (!math) {
        switch (op) {
            case OP_LT: *truth = a < b; return REAL_TRUTH;
            case OP_LE: *truth = a <= b; return REAL_TRUTH;
            case OP_GT: *truth = a > b; return REAL_TRUTH;
            case OP_GE: *truth = a >= b; return REAL_TRUTH;
            case OP_EQ: *truth = a == b; return REAL_TRUTH;
            case OP_NE: *truth = a != b; return REAL_TRUTH;
            default: return REAL_DECLINED;
        }
    }
    char kernel;
    switch (op) {
        case OP_ADD: kernel = '+'; break;
        case OP_SUB: kernel = '-'; break;
        case OP_MUL: kernel = '*'; break;
        case OP_DIV: kernel = '/'; break;
        case OP_POW: kernel = '^'; break;
        case OP_MOD: kernel = '%'; break;
        default: return REAL_DECLINED;
    }
    return moxelOpRealResult(kernel, a, b, r) ? REAL_VALUE : REAL_DECLINED;
}

// The same for two integers where the integer shortcuts answer: the four arithmetic operators, %,
// the comparisons, && and ||, wrapping as the handlers do. false where the handler answers.
inline bool integer_operation(int op, bool math, int64_t a, int64_t b, int64_t* r) {
    if (integer_op(op, a, b, r))
        return math == (op == OP_ADD || op == OP_SUB || op == OP_MUL || op == OP_DIV || op == OP_MOD);
    if (!math || (op != OP_AND && op != OP_OR)) return false;
    *r = op == OP_AND ? (a != 0 && b != 0) : (a != 0 || b != 0);
    return true;
}

// A number of the real paths: an integer, or a real with its value and, when it has one, its fixed
// form (what a text-less value of the general evaluation holds).
struct Number {
    bool real;
    bool fixed;
    bool negative;
    int64_t ival;  // the integer, or the fixed form
    double rval;
};

// An operator of a real_only program on its operands (r the left one, replaced by the value);
// last: it gives the final value. False where the general evaluation works it out.
__attribute__((always_inline)) inline bool real_step(int op, Number& r, const Number& b, bool last,
                                                     double* last_real) {
    bool math = !(op >= OP_LT && op <= OP_NE);
    if (!r.real && !b.real) {
        if (!integer_operation(op, math, r.ival, b.ival, &r.ival)) return false;
        // The one value plain readers leave as text goes on the general way.
        return last || r.ival != INT64_MIN;
    }
    bool truth = false;
    double x = 0.0;
    RealOutcome outcome = real_operation(op, math, r.real ? r.rval : static_cast<double>(r.ival),
                                         b.real ? b.rval : static_cast<double>(b.ival), &truth, &x);
    if (outcome == REAL_DECLINED) return false;
    if (outcome == REAL_TRUTH) {
        r.real = false;
        r.ival = truth;
        return true;
    }
    r.real = true;
    r.fixed = moxelOpRealFixed(x, &r.ival);
    if (r.fixed) {
        r.negative = std::signbit(x);
        r.rval = moxelOpFixedValue(r.negative, r.ival);
        return true;
    }
    // Elsewhere the next operator reads the text the handler would have left.
    if (!std::isfinite(x)) return false;
    *last_real = x;
    char buf[MOXEL_REAL_TEXT_SIZE];
    moxelOpFormatReal(buf, x);
    moxelOpReadReal(buf, &r.rval);
    return true;
}

// True when every operator of p is the built-in handler in interp's command table (checked once
// per table).
bool builtin_operators(moxelInterp* interp, moxelExprProgram* p);

// Counts down a rest of the integer paths (moxelExprProgram::integer_rest), once per evaluation.
void integer_rest_step(moxelExprProgram* p);

// The real paths: a program of literals, variables and these operators (real_only) worked out in
// numbers, read the way the general evaluation reads them. kNotDone when a leaf or an operator is
// not of that kind now (nothing has run).
int real_paths(moxelInterp* interp, moxelExprProgram* p, char** value, bool into_result, bool* produced);

}  // namespace moxel_expr
