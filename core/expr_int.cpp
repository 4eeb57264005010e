// The integer shortcuts of the expression engine, beside its general evaluation (expr.cpp): a
// program whose leaves are plain integers and whose operators are the built-in handlers is worked
// out on 64-bit integers, with the values and results those handlers would give.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/eval.h"
#include "core/expr.h"
#include "core/expr_internal.h"
#include "core/options.h"
#include "core/ops_compare.h"
#include "core/ops_math.h"
#include "core/vars.h"
#include "lib/numbers.h"

namespace moxel_expr {
namespace {

// The value of an integer-only program (moxelExprProgram::integer_only) when every variable holds
// a plain integer and every operator is the built-in: what the general evaluation would compute,
// without its values and copies. False, with nothing changed, when that is not so.
// True when every operator of p's postfix order is the built-in handler in interp's command table.
bool check_operators(moxelInterp* interp, moxelExprProgram* p) {
    for (int32_t i = 0; i < p->postfix_count; ++i) {
        const moxelExprNode& n = p->nodes[p->postfix[i]];
        if (n.kind != EXN_BINARY) continue;
        int op = n.op;
        bool math = op == OP_ADD || op == OP_SUB || op == OP_MUL || op == OP_DIV || op == OP_MOD || op == OP_POW ||
                    op == OP_AND || op == OP_OR;
        moxelCmd* cmd = op_command(interp, op);
        if (!cmd || cmd->handler != (math ? moxelCommandMath : moxelCommandRelational)) return false;
    }
    p->ops_builtin_in = interp;
    p->ops_builtin_epoch = g_command_epoch;
    return true;
}

__attribute__((always_inline)) inline bool operators_builtin(moxelInterp* interp, moxelExprProgram* p) {
    return (p->ops_builtin_in == interp && p->ops_builtin_epoch == g_command_epoch) || check_operators(interp, p);
}

// One integer leaf of an integer-only program: a literal, or a variable holding a plain integer.
__attribute__((always_inline)) inline bool integer_leaf(moxelInterp* interp, moxelExprProgram* p, int32_t id,
                                                        bool slots_ok, int64_t* v) {
    const moxelExprNode& n = p->nodes[id];
    if (n.kind == EXN_LIT) {
        *v = n.lit_value;
        return true;
    }
    const char* name = moxelExprPoolText(p, n.text);
    moxelVarSite* site = &p->var_sites[id];
    return (slots_ok && moxelSlotInt(interp, name, site, v)) || moxelReadVarIntAt(interp, name, site, v) == 0;
}

__attribute__((noinline)) bool eval_integer_stack(moxelInterp* interp, moxelExprProgram* p, bool slots_ok,
                                                   int64_t* out) {
    const int32_t count = p->postfix_count;
    const int32_t* order = p->postfix;
    int64_t stack[kPostfixStack + 1];
    int sp = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = order[i];
        const moxelExprNode& n = p->nodes[id];
        if (n.kind != EXN_BINARY) {
            if (!integer_leaf(interp, p, id, slots_ok, &stack[sp])) return false;
            ++sp;
            continue;
        }
        int64_t b = stack[--sp], a = stack[--sp];
        int64_t r;
        if (!integer_op(n.op, a, b, &r)) return false;
        // The one value plain_decimal leaves to the handlers goes on as text: the general way.
        if (r == INT64_MIN && i + 1 < count) return false;
        stack[sp++] = r;
    }
    *out = stack[0];
    return true;
}

// Evaluations in which the integer paths stand aside after a variable held no plain integer;
// then they try again.
constexpr uint8_t kIntegerRest = 32;

void stand_aside(moxelExprProgram* p) {
    if (!p->integer_rest) {
        p->integer_kept = static_cast<uint8_t>((p->integer_only ? 1 : 0) | (p->integer_leaves ? 2 : 0));
        p->integer_only = p->integer_leaves = false;
    }
    p->integer_rest = kIntegerRest;
}

bool eval_integers(moxelInterp* interp, moxelExprProgram* p, int64_t* out) {
    // Nothing here runs code, so the table stays as checked for the whole run.
    if (!operators_builtin(interp, p)) return false;
    if (!p->var_sites) p->var_sites = new moxelVarSite[static_cast<size_t>(p->node_count)];
    const bool slots_ok = g_eval_hooks.var_value == moxelStoreVarValue;
    bool done;
    if (p->postfix_count != 3) {
        done = eval_integer_stack(interp, p, slots_ok, out);
    } else {
        // Two leaves and their operator, the common case: "$n < 2", "$i + $step".
        const int32_t* order = p->postfix;
        int64_t a, b;
        done = integer_leaf(interp, p, order[0], slots_ok, &a) && integer_leaf(interp, p, order[1], slots_ok, &b) &&
               integer_op(p->nodes[order[2]].op, a, b, out);
    }
    if (!done) stand_aside(p);
    return done;
}

// The postfix order of an integer_leaves program over leaf values that are all integers (ints,
// by leaf slot): what the postfix evaluation would compute. False when an operator is not the
// built-in or its case is left to the handler (division by zero, the one value plain readers
// leave as text).
bool postfix_on_ints(moxelInterp* interp, moxelExprProgram* p, const int64_t* ints, int64_t* out) {
    if (!operators_builtin(interp, p)) return false;
    int64_t stack[kPostfixStack + 1];
    int sp = 0;
    for (int32_t i = 0; i < p->postfix_count; ++i) {
        const moxelExprNode& n = p->nodes[p->postfix[i]];
        if (n.kind == EXN_LIT) {
            stack[sp++] = n.lit_value;
        } else if (n.kind != EXN_BINARY) {
            stack[sp++] = ints[n.slot];
        } else {
            int64_t b = stack[--sp], a = stack[--sp];
            int64_t r;
            if (!integer_op(n.op, a, b, &r)) return false;
            if (r == INT64_MIN && i + 1 < p->postfix_count) return false;  // goes on as text
            stack[sp++] = r;
        }
    }
    *out = stack[0];
    return true;
}


// The leaves of an integer_leaves program in text order, as long as each gives a plain integer
// (a variable holding one, a command leaving one): their values go to ints. Returns how many
// leaves ran; *text_leaf is set when the last of them was a command whose result is not such an
// integer (the general path takes it from the result). A negative count is the negated code that
// ends the evaluation (a command failed, reported).
int integer_leaves_pass(moxelInterp* interp, moxelExprProgram* p, int64_t* ints, int* last_code, bool* text_leaf) {
    *text_leaf = false;
    if (!p->var_sites) p->var_sites = new moxelVarSite[static_cast<size_t>(p->node_count)];
    for (int32_t i = 0; i < p->leaf_count; ++i) {
        int32_t id = p->leaves[i];
        const moxelExprNode& n = p->nodes[id];
        if (n.kind == EXN_VAR) {
            const char* name = moxelExprPoolText(p, n.text);
            if (!g_eval_hooks.var_value || moxelReadVarIntAt(interp, name, &p->var_sites[id], &ints[i]) != 0) {
                stand_aside(p);
                return i;  // read again by the general path: a read changes nothing
            }
            continue;
        }
        int code = run_command_leaf(interp, p, id, last_code);
        if (code != 0) return -code;
        const char* r = interp->result ? interp->result : "";
        if (!plain_decimal(r, &ints[i])) {
            *text_leaf = true;
            return i + 1;
        }
    }
    return p->leaf_count;
}

// An integer final value: it becomes the result, and *value gets a copy unless value is NULL.
__attribute__((always_inline)) inline void integer_value(moxelInterp* interp, int64_t v, char** value) {
    char buf[24];
    int n = moxelFormatInt(buf, v);
    moxelSetShortResult(interp, buf, static_cast<size_t>(n));
    if (!value) return;
    *value = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (!*value) fatal_exit("FATAL: Out of memory in the expression evaluator\r\n", MOXEL_FATAL_EXIT);
    memcpy(*value, buf, static_cast<size_t>(n) + 1);
}

}  // namespace

// The integer shortcuts of one evaluation of p: the code when one of them gave the value (the
// result, and *value unless into_result; p released), else kNotDone with what the leaf pass ran
// in *pass, for the general evaluation to go on from.
int integer_paths(moxelInterp* interp, moxelExprProgram* p, char** value, bool into_result, bool* produced,
                  IntegerPass* pass) {
    if (!g_moxel_compile) return kNotDone;  // the switch: off, the general evaluation alone
    if (p->integer_only) {
        // Every operator leaves its value as the result, the last one the final value.
        int64_t r = 0;
        if (eval_integers(interp, p, &r)) {
            integer_value(interp, r, into_result ? nullptr : value);
            *produced = true;
            moxelExprProgramRelease(p);
            return interp->last_code;
        }
    }
    // Integer leaves: worked out without values and slots while every leaf is an integer.
    if (p->integer_leaves && p->leaf_count <= 16) {
        pass->ran = integer_leaves_pass(interp, p, pass->ints, &pass->leaves_code, &pass->text_leaf);
        if (pass->ran < 0) {
            moxelExprProgramRelease(p);
            interp->last_code = -pass->ran;
            return -pass->ran;
        }
        int64_t whole = 0;
        if (pass->ran == p->leaf_count && !pass->text_leaf && postfix_on_ints(interp, p, pass->ints, &whole)) {
            // The operators' results never show: the value becomes the result either way.
            integer_value(interp, whole, into_result ? nullptr : value);
            *produced = true;
            moxelExprProgramRelease(p);
            interp->last_code = pass->leaves_code;
            return pass->leaves_code;
        }
    }
    return kNotDone;
}

namespace {

// A leaf as the general evaluation reads it: false for one that it does not take as a number.
// slots_ok: the store's reader is in place (a compiled procedure's slots may be read directly).
__attribute__((always_inline)) inline bool number_leaf(moxelInterp* interp, moxelExprProgram* p, int32_t id,
                                                       bool slots_ok, Number* v) {
    const moxelExprNode& n = p->nodes[id];
    if (n.kind == EXN_LIT) {
        v->real = !n.lit_int;
        v->fixed = false;
        v->ival = n.lit_value;
        v->rval = n.lit_real_value;
        return n.lit_int || n.lit_real;
    }
    // A variable: the number its text reads as, kept with the record once read.
    const char* name = moxelExprPoolText(p, n.text);
    moxelVarSite* site = &p->var_sites[id];
    moxelVarNumber num;
    if (!(slots_ok && moxelSlotNumber(interp, name, site, &num))) {
        const char* text;
        size_t len;
        if (!g_eval_hooks.var_value || moxelReadVarNumberAt(interp, name, site, &text, &len, &num) != 0) return false;
    }
    v->ival = num.ival;
    v->real = num.kind != MOXEL_NUM_INT;
    v->fixed = num.kind == MOXEL_NUM_FIXED;
    if (v->real) {  // an integer's number holds no sign or double
        v->negative = v->fixed && num.negative;
        v->rval = num.rval;
    }
    return num.kind != MOXEL_NUM_TEXT;
}

// The value's text into buf (MOXEL_REAL_TEXT_SIZE bytes); last_real: the unrounded double of a
// real that has no fixed form.
int number_text(const Number& v, double last_real, char* buf) {
    if (!v.real) return moxelFormatInt(buf, v.ival);
    if (v.fixed) return moxelOpFormatFixed(buf, v.negative, v.ival);
    return moxelOpFormatReal(buf, last_real);
}

// The number of the value's text (made by number_text), as a variable holding it reads it: false
// for a plain integer, which reads fast enough without a note.
bool number_of(const Number& v, const char* text, size_t n, moxelVarNumber* num) {
    if (!v.real) return false;
    if (v.fixed) {  // as number_text made the text
        num->kind = MOXEL_NUM_FIXED;
        num->negative = v.negative;
        num->ival = v.ival;
        num->rval = v.rval;
    } else {
        moxelReadNumberText(text, n, num);  // another real's text: read as a reader would
    }
    return true;
}

}  // namespace

bool builtin_operators(moxelInterp* interp, moxelExprProgram* p) { return operators_builtin(interp, p); }

void integer_rest_step(moxelExprProgram* p) {
    if (--p->integer_rest) return;
    p->integer_only = p->integer_kept & 1;
    p->integer_leaves = p->integer_kept & 2;
}

namespace {

// A variable leaf read from the current frame's slot (frame has the layout layout_id), as
// moxelSlotNumber reads it: false when the slot does not answer (the general read decides).
__attribute__((always_inline)) inline bool slot_leaf(const moxelCallFrame* frame, uint64_t layout_id,
                                                     const moxelVarSite* site, const char* name, Number* v) {
    const moxelVar* rec = moxelSlotPlainRecordIn(frame, layout_id, name, site);
    if (!rec) return false;
    if (rec->int_of == rec->value) {
        v->real = false;
        v->ival = rec->int_value;
        return true;
    }
    if (rec->real_of != rec->value || rec->real_kind == MOXEL_NUM_TEXT) return false;
    v->real = true;
    v->fixed = rec->real_kind == MOXEL_NUM_FIXED;
    v->negative = v->fixed && rec->real_negative;
    v->ival = rec->real_fixed;
    v->rval = rec->real_value;
    return true;
}

// The value of a real_only program: false when a leaf is no number now, an operator is left to
// its handler or a value is not finite (the general evaluation works it out; nothing has run).
bool real_value(moxelInterp* interp, moxelExprProgram* p, Number* out, double* last_real) {
    if (!operators_builtin(interp, p)) return false;
    if (!p->var_sites) p->var_sites = new moxelVarSite[static_cast<size_t>(p->node_count)];
    const bool slots_ok = g_eval_hooks.var_value == moxelStoreVarValue;
    // A compiled procedure's frame: its slots are read straight.
    const moxelCallFrame* frame = interp->callframe;
    const uint64_t layout_id = slots_ok ? moxelFrameLayoutId(frame) : 0;
    auto leaf = [&](int32_t id, Number* v) __attribute__((always_inline)) {
        const moxelExprNode& n = p->nodes[id];
        if (n.kind == EXN_VAR && layout_id &&
            slot_leaf(frame, layout_id, &p->var_sites[id], moxelExprPoolText(p, n.text), v))
            return true;
        return number_leaf(interp, p, id, slots_ok, v);
    };
    *last_real = 0.0;
    const int32_t count = p->postfix_count;
    const int32_t* order = p->postfix;
    if (count == 3) {
        // Two leaves and their operator, the common case: "$x * $x", "$a + 1.5".
        Number b;
        return leaf(order[0], out) && leaf(order[1], &b) && real_step(p->nodes[order[2]].op, *out, b, true, last_real);
    }
    Number stack[kPostfixStack + 1];
    Number* free = stack;  // the next entry
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = order[i];
        const moxelExprNode& n = p->nodes[id];
        if (n.kind != EXN_BINARY) {
            if (!leaf(id, free++)) return false;
            continue;
        }
        const Number& b = *--free;
        if (!real_step(n.op, free[-1], b, i + 1 == count, last_real)) return false;
    }
    *out = stack[0];
    return true;
}

}  // namespace

int real_paths(moxelInterp* interp, moxelExprProgram* p, char** value, bool into_result, bool* produced) {
    if (!g_moxel_compile) return kNotDone;  // the switch: off, the general evaluation alone
    Number v;
    double last_real;
    if (!real_value(interp, p, &v, &last_real)) return kNotDone;
    // Every operator leaves its value as the result, the last one the final value.
    char buf[MOXEL_REAL_TEXT_SIZE];
    int n = number_text(v, last_real, buf);
    moxelSetShortResult(interp, buf, static_cast<size_t>(n));
    moxelVarNumber num;
    if (number_of(v, buf, static_cast<size_t>(n), &num)) moxelNoteNumberText(buf, static_cast<size_t>(n), num);
    if (!into_result) {
        *value = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
        if (!*value) fatal_exit("FATAL: Out of memory in the expression evaluator\r\n", MOXEL_FATAL_EXIT);
        memcpy(*value, buf, static_cast<size_t>(n) + 1);
    }
    *produced = true;
    moxelExprProgramRelease(p);
    return interp->last_code;
}

}  // namespace moxel_expr

using namespace moxel_expr;

bool moxelExprIntegerValue(moxelInterp* interp, moxelExprProgram* program, int64_t* value) {
    return g_moxel_compile && program && program->integer_only && eval_integers(interp, program, value);
}

bool moxelExprPureValue(moxelInterp* interp, moxelExprProgram* p, char* buf, size_t* n, moxelVarNumber* num) {
    if (!g_moxel_compile || !p || p->error || !p->real_only) return false;
    if (__builtin_expect(p->integer_rest != 0, 0)) integer_rest_step(p);
    if (p->integer_only) {
        int64_t r = 0;
        // The one value plain readers leave as text is no number a variable may keep.
        if (eval_integers(interp, p, &r)) {
            if (r == INT64_MIN) return false;
            *n = static_cast<size_t>(moxelFormatInt(buf, r));
            num->kind = MOXEL_NUM_INT;
            num->ival = r;
            return true;
        }
    }
    Number v;
    double last_real;
    if (!real_value(interp, p, &v, &last_real)) return false;
    *n = static_cast<size_t>(number_text(v, last_real, buf));
    if (!number_of(v, buf, *n, num)) {
        if (v.ival == INT64_MIN) return false;
        num->kind = MOXEL_NUM_INT;
        num->ival = v.ival;
    }
    return true;
}

bool moxelExprRunIntegers(moxelInterp* interp, moxelExprProgram* program) {
    int64_t r = 0;
    if (!moxelExprIntegerValue(interp, program, &r)) return false;
    char buf[24];
    int n = moxelFormatInt(buf, r);
    moxelSetShortResult(interp, buf, static_cast<size_t>(n));
    interp->last_code = 0;
    return true;
}
