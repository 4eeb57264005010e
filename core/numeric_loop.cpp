// while COND BODY on numbers. A loop whose condition is one braced expression and whose body only
// sets variables from braced expressions and counts them with incr runs no code of its own: no
// pass can see a variable's text but through those expressions, which read the number the text
// stands for. So the passes work on the numbers, kept in a table, and each variable's text is
// written once when the loop stops, as the last set or incr would have left it. A pass is worked
// on a copy of the table and kept only when every step of it succeeded, so that the general way
// can take over at the condition of any pass with the variables as they would stand there.
#include "core/numeric_loop.h"

#include <cstdint>
#include <cstring>

#include "core/compile.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/expr_internal.h"
#include "core/int_ops.h"
#include "core/interp.h"
#include "core/ops_math.h"
#include "core/options.h"
#include "core/parse_cache.h"
#include "core/vars.h"

namespace {

using moxel_expr::Number;

constexpr int kMaxVars = 16;
constexpr int kMaxSteps = 16;
constexpr int kMaxInsts = 128;

// The postfix order of an expression over the table: a literal, a variable's entry, an operator.
enum : uint8_t { INST_LIT, INST_VAR, INST_OP };
struct Inst {
    uint8_t kind;
    uint8_t op;
    uint8_t slot;
    Number lit;
};
struct Code {
    uint16_t begin, end;
};

enum : uint8_t { STEP_SET, STEP_INCR };
struct Step {
    uint8_t kind;
    uint8_t target;
    int8_t step_slot;  // incr by a variable's entry; -1: by step
    int64_t step;
    Code code;  // set's expression
};

struct Loop {
    moxelInterp* interp;
    int nvars = 0;
    moxelVar* vars[kMaxVars];
    Number vals[kMaxVars];
    bool written[kMaxVars] = {};
    int ninsts = 0;
    Inst insts[kMaxInsts];
    Code cond{0, 0};
    int nsteps = 0;
    Step steps[kMaxSteps];
    uint32_t commands = 1;  // the commands a pass counts: the condition, then the body's
};

// The table entry of the variable name finds (through site, which may be NULL): an ordinary
// variable holding a number, taken as the expressions read it. -1 for anything else.
int slot_of(Loop* loop, const char* name, moxelVarSite* site) {
    moxelVar* rec = moxelFindVarAt(loop->interp, name, site);
    if (!rec || rec->parent || rec->type != VAR_AUTO || rec->is_pointer || rec->is_constant || !rec->value ||
        rec->size > 0)
        return -1;
    for (int i = 0; i < loop->nvars; ++i)
        if (loop->vars[i] == rec) return i;  // "x" and "::x" at the top level
    if (loop->nvars == kMaxVars) return -1;
    moxelVarNumber num;
    moxelVarNumberOf(rec, &num);
    Number& v = loop->vals[loop->nvars];
    v.ival = num.ival;
    v.negative = false;
    v.rval = 0.0;
    switch (num.kind) {
        case MOXEL_NUM_INT:
            v.real = v.fixed = false;
            break;
        case MOXEL_NUM_FIXED:
            v.real = v.fixed = true;
            v.negative = num.negative;
            v.rval = num.rval;
            break;
        case MOXEL_NUM_REAL:
            v.real = true;
            v.fixed = false;
            v.rval = num.rval;
            break;
        default: return -1;
    }
    loop->vars[loop->nvars] = rec;
    return loop->nvars++;
}

// The code of a compiled braced expression: false where it reads anything but literals and
// variables or an operator is not the built-in.
bool compile(Loop* loop, moxelParsed* bracket, Code* out) {
    if (!bracket || !bracket->braced_expr || !bracket->braced_program) return false;
    auto* p = static_cast<moxelExprProgram*>(bracket->braced_program);
    if (p->error || !p->real_only || !moxel_expr::builtin_operators(loop->interp, p)) return false;
    if (loop->ninsts + p->postfix_count > kMaxInsts) return false;
    out->begin = static_cast<uint16_t>(loop->ninsts);
    for (int32_t i = 0; i < p->postfix_count; ++i) {
        const moxelExprNode& n = p->nodes[p->postfix[i]];
        Inst& in = loop->insts[loop->ninsts++];
        if (n.kind == EXN_BINARY) {
            in.kind = INST_OP;
            in.op = n.op;
        } else if (n.kind == EXN_LIT) {
            if (!n.lit_int && !n.lit_real) return false;
            in.kind = INST_LIT;
            in.lit.real = !n.lit_int;
            in.lit.fixed = in.lit.negative = false;
            in.lit.ival = n.lit_value;
            in.lit.rval = n.lit_real_value;
        } else {
            moxelVarSite* site = p->var_sites ? &p->var_sites[p->postfix[i]] : nullptr;
            int slot = n.kind == EXN_VAR ? slot_of(loop, moxelExprPoolText(p, n.text), site) : -1;
            if (slot < 0) return false;
            in.kind = INST_VAR;
            in.slot = static_cast<uint8_t>(slot);
        }
    }
    out->end = static_cast<uint16_t>(loop->ninsts);
    return true;
}

// The loop's shape, before anything is compiled: the condition one bracket, the body's commands
// the built-in set with a bracketed value and incr. MOXEL_NUMERIC_NOT_YET when it has that shape
// but a bracket has no compiled expression yet; MOXEL_NUMERIC_STOPPED for another shape.
moxelNumericOutcome shape(moxelInterp* interp, moxelParsed* cond, moxelParsed* body) {
    const moxelPlan* plan = body->plan;
    if (cond->lone_bracket < 0 || !plan || body->lone_bracket >= 0 || plan->count > kMaxSteps)
        return MOXEL_NUMERIC_STOPPED;
    bool compiled = true;
    for (int c = 0; c < plan->count; ++c) {
        const moxelPlanCmd* cmd = &plan->cmds[c];
        if (!cmd->wordless) return MOXEL_NUMERIC_STOPPED;
        // A command not looked up in this table yet has not run since it changed.
        if (cmd->looked_up_in != interp || cmd->looked_up_epoch != g_command_epoch) compiled = false;
        else if (!cmd->inline_found) return MOXEL_NUMERIC_STOPPED;
        const moxelPlanWord* words = plan->words + cmd->first_word;
        if (cmd->inline_kind == MOXEL_INLINE_SET) {
            if (cmd->word_count != 3 || words[1].form == MOXEL_WORD_ELEMENT || words[2].form != MOXEL_WORD_CMD)
                return MOXEL_NUMERIC_STOPPED;
            const moxelParsed* bracket = body->tokens[words[2].first].child;
            if (bracket && !bracket->braced_expr) return MOXEL_NUMERIC_STOPPED;
            compiled = compiled && bracket && bracket->braced_program;
        } else if (cmd->inline_kind != MOXEL_INLINE_INCR) {
            return MOXEL_NUMERIC_STOPPED;
        }
    }
    const moxelParsed* test = cond->tokens[cond->lone_bracket].child;
    if (test && !test->braced_expr) return MOXEL_NUMERIC_STOPPED;
    return compiled && test && test->braced_program ? MOXEL_NUMERIC_DONE : MOXEL_NUMERIC_NOT_YET;
}

// The steps of the body's plan (of the shape above): false for an expression or a variable that
// is not of the kind the passes take.
bool compile_body(Loop* loop, moxelParsed* body) {
    const moxelPlan* plan = body->plan;
    for (int c = 0; c < plan->count; ++c) {
        const moxelPlanCmd* cmd = &plan->cmds[c];
        const moxelPlanWord* words = plan->words + cmd->first_word;
        Step& s = loop->steps[loop->nsteps++];
        s.step_slot = -1;
        s.step = 1;
        if (cmd->inline_kind == MOXEL_INLINE_SET) {
            if (!compile(loop, body->tokens[words[2].first].child, &s.code)) return false;
            s.kind = STEP_SET;
            loop->commands += 2;  // set and its expression
        } else {
            s.kind = STEP_INCR;
            if (cmd->word_count == 3) {
                const char* step = plan->literals + words[2].text;
                if (words[2].form == MOXEL_WORD_VAR) {
                    int slot = slot_of(loop, step, moxelParsedVarSite(body, &body->tokens[words[2].first]));
                    if (slot < 0) return false;
                    s.step_slot = static_cast<int8_t>(slot);
                } else if (!words[2].literal || !moxelPlainDecimal(step, &s.step)) {
                    return false;
                }
            }
            loop->commands += 1;
        }
        int target = slot_of(loop, plan->literals + words[1].text,
                             moxelParsedVarSite(body, &body->tokens[words[1].first]));
        if (target < 0) return false;
        s.target = static_cast<uint8_t>(target);
    }
    return true;
}

// An expression's value over the entries vals: false where the general evaluation would go on
// with a text of another form (a real without a fixed form, the one integer plain readers leave
// as text) or the operator's handler answers.
bool run(const Loop& loop, Code code, const Number* vals, Number* out) {
    Number stack[moxel_expr::kPostfixStack + 1];
    Number* free = stack;  // the next entry
    double last_real = 0.0;
    for (uint16_t i = code.begin; i < code.end; ++i) {
        const Inst& in = loop.insts[i];
        if (in.kind == INST_VAR) {
            *free++ = vals[in.slot];
        } else if (in.kind == INST_LIT) {
            *free++ = in.lit;
        } else {
            const Number& b = *--free;
            Number& r = free[-1];
            if (!moxel_expr::real_step(in.op, r, b, i + 1 == code.end, &last_real) || (r.real && !r.fixed))
                return false;
        }
    }
    *out = stack[0];
    return out->real || out->ival != INT64_MIN;
}

// A number's text (buf: at least 32 bytes) and the number a variable holding it reads as.
size_t number_text(const Number& v, char* buf, moxelVarNumber* num) {
    num->ival = v.ival;
    if (!v.real) {
        num->kind = MOXEL_NUM_INT;
        return static_cast<size_t>(moxelFormatInt(buf, v.ival));
    }
    num->kind = MOXEL_NUM_FIXED;
    num->negative = v.negative;
    num->rval = v.rval;
    return static_cast<size_t>(moxelOpFormatFixed(buf, v.negative, v.ival));
}

// Every variable a kept pass wrote gets its text.
void write_back(Loop* loop) {
    for (int i = 0; i < loop->nvars; ++i) {
        if (!loop->written[i]) continue;
        char buf[40];
        moxelVarNumber num;
        size_t n = number_text(loop->vals[i], buf, &num);
        moxelWriteVarNumber(loop->vars[i], buf, n, num);
    }
}

}  // namespace

moxelNumericOutcome moxelRunNumericWhile(moxelInterp* interp, moxelParsed* cond, moxelParsed* body, int* code) {
    if (!g_moxel_compile || !g_flow_via_eval || g_eval_hooks.var_value != moxelStoreVarValue || !cond || !body)
        return MOXEL_NUMERIC_STOPPED;
    moxelNumericOutcome ready = shape(interp, cond, body);
    if (ready != MOXEL_NUMERIC_DONE) return ready;
    Loop loop;
    loop.interp = interp;
    if (!compile(&loop, cond->tokens[cond->lone_bracket].child, &loop.cond) || !compile_body(&loop, body))
        return MOXEL_NUMERIC_STOPPED;
    bool targets[kMaxVars] = {};
    for (int s = 0; s < loop.nsteps; ++s) targets[loop.steps[s].target] = true;
    for (;;) {
        Number truth;
        if (!run(loop, loop.cond, loop.vals, &truth)) break;
        if (truth.ival == 0) {  // the condition's text is all zeros (an integer, or a fixed real)
            write_back(&loop);
            char buf[40];
            moxelVarNumber num;
            size_t n = number_text(truth, buf, &num);
            moxelSetResultFromBuffer(interp, buf, n);
            interp->last_code = MOXEL_OK;
            ++interp->command_counter;
            *code = MOXEL_OK;
            return MOXEL_NUMERIC_DONE;
        }
        Number next[kMaxVars];
        std::memcpy(next, loop.vals, sizeof(Number) * static_cast<size_t>(loop.nvars));
        bool kept = true;
        for (int s = 0; s < loop.nsteps && kept; ++s) {
            const Step& step = loop.steps[s];
            Number& v = next[step.target];
            if (step.kind == STEP_SET) {
                kept = run(loop, step.code, next, &v);
                continue;
            }
            const Number* by = step.step_slot >= 0 ? &next[step.step_slot] : nullptr;
            if (v.real || (by && by->real)) {
                kept = false;
                continue;
            }
            int64_t sum = moxelIntAdd(v.ival, by ? by->ival : step.step);
            kept = sum != INT64_MIN;  // no plain decimal: incr's text goes on the general way
            v.ival = sum;
        }
        if (!kept) break;
        std::memcpy(loop.vals, next, sizeof(Number) * static_cast<size_t>(loop.nvars));
        for (int i = 0; i < loop.nvars; ++i) loop.written[i] = loop.written[i] || targets[i];
        interp->command_counter += loop.commands;
    }
    write_back(&loop);
    return MOXEL_NUMERIC_STOPPED;
}
