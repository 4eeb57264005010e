// The evaluator's fast paths, beside the general path of eval.cpp: planned texts run command by
// command (run_plan), the inline built-ins (if, loops, set, incr, return, expr) run without the
// general dispatch, and the integer shortcuts of bracketed and lone expressions. Each calls the
// command's own routine, never a copy of its semantics.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/compile.h"
#include "core/control.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/eval_internal.h"
#include "core/expr.h"
#include "core/int_ops.h"
#include "core/numeric_loop.h"
#include "core/ops_math.h"
#include "core/options.h"
#include "core/parse_cache.h"
#include "core/procs.h"
#include "core/vars.h"
#include "lib/numbers.h"

namespace moxel_eval {
namespace {

// Nothing watches commands one by one: no trace, single steps or stack trace.
__attribute__((always_inline)) inline bool unwatched(const moxelInterp* interp) {
    return !interp->trace_on && !g_single_step && !g_stacktrace;
}

// The one test of the switch and of the watchers for the inline commands and the lone integer
// conditions: with compiled forms off (MOXEL_COMPILE=off) or a watcher on, they take the general
// path.
__attribute__((always_inline)) inline bool fast_paths_on(const moxelInterp* interp) {
    return g_moxel_compile && unwatched(interp);
}

// What an inline command finds its script words in.
struct ScriptWordsOf {
    moxelPlan* plan;
    moxelPlanCmd* cmd;
};
moxelParsed* script_word(void* ctx, int k) {
    ScriptWordsOf* of = static_cast<ScriptWordsOf*>(ctx);
    return k >= 0 ? moxelPlanScript(of->plan, of->cmd, static_cast<uint32_t>(k)) : nullptr;
}

// True when the planned command, with its words in w, may run inline: its first word still
// finds the built-in the plan expects, and nothing watches commands one by one.
inline bool may_run_inline(moxelInterp* interp, const moxelPlanCmd* cmd) {
    return cmd->inline_found && fast_paths_on(interp) && cmd->looked_up_in == interp &&
           cmd->looked_up_epoch == g_command_epoch;
}

// Whether "expr" names the built-in, found once per command table.
const moxelInterp* g_expr_known_in = nullptr;
uint32_t g_expr_known_epoch = 0;
bool g_expr_builtin = false;
__attribute__((noinline)) bool find_expr_builtin(moxelInterp* interp) {
    moxelCmd* cmd = moxelGetCommand(interp, "expr");
    g_expr_builtin = cmd && cmd->handler == moxelCommandExpr;
    g_expr_known_in = interp;
    g_expr_known_epoch = g_command_epoch;
    return g_expr_builtin;
}
inline bool expr_is_builtin(moxelInterp* interp) {
    if (g_expr_known_in == interp && g_expr_known_epoch == g_command_epoch) return g_expr_builtin;
    return find_expr_builtin(interp);
}

// while COND BODY on numbers (numeric_loop.h), where its condition and body are within depth.
moxelNumericOutcome numeric_while(moxelInterp* interp, moxelPlan* plan, moxelPlanCmd* cmd, int* code) {
    if (g_eval_depth + 2 >= MOXEL_MAX_EVAL_DEPTH + EVALS_PER_PROC_LEVEL * moxelFrameLevel(interp) ||
        !expr_is_builtin(interp))
        return MOXEL_NUMERIC_STOPPED;
    moxelParsed* cond = moxelPlanScript(plan, cmd, 1);
    moxelParsed* body = cond ? moxelPlanScript(plan, cmd, 2) : nullptr;
    return body ? moxelRunNumericWhile(interp, cond, body, code) : MOXEL_NUMERIC_STOPPED;
}

// while, on numbers where it can: a loop met before its expressions were compiled runs one pass
// the general way, which compiles them, and is then taken up on numbers.
int run_while_inline(moxelInterp* interp, WordVec* w, moxelPlan* plan, moxelPlanCmd* cmd,
                     const moxelScriptWords* scripts) {
    int c = MOXEL_OK;
    if (w->n != 3) return moxelRunWhile(interp, w->n, w->v, scripts);
    moxelNumericOutcome first = numeric_while(interp, plan, cmd, &c);
    if (first == MOXEL_NUMERIC_DONE) return c;
    if (first == MOXEL_NUMERIC_NOT_YET) {
        bool paused = false;
        c = moxelRunWhilePasses(interp, w->n, w->v, scripts, 1, &paused);
        if (!paused) return c;
        // Nothing may watch the passes now that did not before; the table may not have changed.
        if (may_run_inline(interp, cmd) && numeric_while(interp, plan, cmd, &c) == MOXEL_NUMERIC_DONE) return c;
    }
    return moxelRunWhile(interp, w->n, w->v, scripts);
}

// Runs a planned command inline: what dispatch and the handler would do, with the parsed forms of
// its script words at hand. Returns true when the evaluation ends with *code.
bool dispatch_inline(moxelInterp* interp, WordVec* w, int* code, moxelPlan* plan, moxelPlanCmd* cmd) {
    const uint16_t flags = interp->commands[cmd->looked_up_index].flags;
    ++interp->command_counter;
    if (cmd->inline_kind != MOXEL_INLINE_SET) interp->result_type = 0;
    const bool defer = (flags & MOXEL_CMD_RESULT_SAFE) != 0;
    if (interp->result_var && !defer) moxelResolveResult(interp);
    interp->result_defer_ok = defer ? 1 : 0;
    int c;
    {
        moxelFrameWords lent(interp, w->n, w->v);
        WordVec* outer = g_running_words;
        g_running_words = w;
        ++g_handler_depth;
        ScriptWordsOf of{plan, cmd};
        moxelScriptWords scripts{script_word, &of};
        switch (cmd->inline_kind) {
            case MOXEL_INLINE_IF: c = moxelRunIf(interp, w->n, w->v, &scripts); break;
            case MOXEL_INLINE_WHILE: c = run_while_inline(interp, w, plan, cmd, &scripts); break;
            case MOXEL_INLINE_FOR: c = moxelRunFor(interp, w->n, w->v, &scripts); break;
            case MOXEL_INLINE_FOREACH: c = moxelRunForeach(interp, w->n, w->v, &scripts); break;
            default: c = moxelInlineHandler(cmd->inline_kind)(interp, w->n, w->v, nullptr); break;
        }
        --g_handler_depth;
        g_running_words = outer;
    }
    interp->result_defer_ok = 0;
    *code = c;
    if (c == MOXEL_OK) return false;
    if (c == MOXEL_RETURN && g_handler_depth == 0) *code = MOXEL_OK;
    return true;
}


// A bracketed "expr {...}" runs the expression command straight from the cached text, the way
// dispatch would run it, without making words. False when it must take the general way (expr
// redefined, tracing, single steps, stack traces).
int run_braced_expr_handler(moxelInterp* interp, moxelParsed* child);
bool run_braced_expr(moxelInterp* interp, moxelParsed* child, int* code) {
    // Not a shortcut of the compiled forms (the handler's steps, without its words): only watchers
    // turn it away. Its integer shortcut tests the switch itself.
    if (!unwatched(interp) || !expr_is_builtin(interp)) return false;
    if (!depth_ok(interp)) {
        *code = depth_exceeded(interp);
        return true;
    }
    if (!child->braced_program) child->braced_program = moxelExprProgramFor(child->braced_expr);
    // A program that runs no code on the way needs none of the set-up around a handler.
    if (moxelExprRunIntegers(interp, static_cast<moxelExprProgram*>(child->braced_program))) {
        interp->result_type = 0;
        ++interp->command_counter;
        *code = MOXEL_OK;
        return true;
    }
    *code = run_braced_expr_handler(interp, child);
    return true;
}

// The rest of a bracketed "expr {...}": the handler's set-up around the compiled form. A frame of
// its own, so that a bracket that ends in a command holds none of it.
__attribute__((noinline)) int run_braced_expr_handler(moxelInterp* interp, moxelParsed* child) {
    ++g_eval_depth;
    ++child->refs;
    moxelClearResult(interp);
    interp->result_type = 0;
    ++interp->command_counter;
    char word[] = "expr";
    char* argv[3] = {word, child->braced_expr, nullptr};
    int c;
    {
        moxelFrameWords lent(interp, 2, argv);
        ++g_handler_depth;
        c = moxelExprRunCompiled(interp, child->braced_expr, static_cast<moxelExprProgram*>(child->braced_program));
        --g_handler_depth;
    }
    if (c == MOXEL_RETURN && g_handler_depth == 0) c = MOXEL_OK;
    if (interp->result_var) moxelResolveResult(interp);
    moxelParseRelease(child);
    --g_eval_depth;
    return c;
}

// ---- Commands run without words --------------------------------------------------------------
// set, return and incr in their plain forms (compile.h, wordless) do what dispatch and their
// handlers would do, reading their value without making words. Anything unusual on the way (a
// variable that is no plain text, a record that is no ordinary variable, a command table that
// changed under a bracket) turns to the general path before anything has changed, or, after a
// bracket ran, with the words made from what the bracket left.

enum FastOutcome { FAST_DECLINED, FAST_DONE, FAST_STOP };

// A value word's text as the handler would get it.
struct FastValue {
    const char* text;
    size_t len;
    bool is_result;  // the text is the interpreter's result (a bracket's)
    bool binary = false;  // the text holds a NUL before len
};

// The site of a word's variable token.
inline moxelVarSite* word_site(moxelParsed* parsed, const moxelPlanWord& word) {
    return moxelParsedVarSite(parsed, &parsed->tokens[word.first]);
}

// The name a literal word or a "$name" word names (the plan keeps it as a text).
inline const char* word_name(const moxelPlan* plan, const moxelPlanWord& word) { return plan->literals + word.text; }

// strlen of the result, which a command just set: while short it is measured by bytes from the
// length its setters keep (a wide read of bytes written just before waits for them).
inline size_t result_text_length(const moxelInterp* interp) {
    const char* r = interp->result;
    size_t n = static_cast<size_t>(interp->result_len);
    if (interp->result_len >= 0 && n < 8 && r[n] == '\0') {
        for (size_t i = 0; i < n; ++i)
            if (!r[i]) return i;
        return n;
    }
    return std::strlen(r);
}

// Reads a value word: 1 read, 0 declined (nothing ran), -1 a bracket ended the evaluation.
__attribute__((always_inline)) inline int fast_value(moxelInterp* interp, Source* src, moxelPlan* plan,
                                                     const moxelPlanWord& word, FastValue* out, int* code) {
    moxelToken* tok = &src->parsed->tokens[word.first];
    switch (word.form) {
        case MOXEL_WORD_LITERAL:
            *out = FastValue{plan->literals + word.text, word.len, false};
            return 1;
        case MOXEL_WORD_VAR: {
            const char* text = nullptr;
            size_t len = 0;
            if (moxelReadVarTextAt(interp, word_name(plan, word), word_site(src->parsed, word), &text, &len) != 0) return 0;
            *out = FastValue{text, len, false};
            return 1;
        }
        case MOXEL_WORD_CMD: {
            if (!run_bracket_text(interp, src->base + tok->start, tok->len, tok, src, code)) return -1;
            const char* r = interp->result ? interp->result : "";
            size_t n = interp->result ? result_text_length(interp) : 0;
            size_t whole = result_word_length(interp, n);
            *out = FastValue{r, whole, true, whole != n};
            return 1;
        }
        default: return 0;
    }
}

// The general path for a wordless command whose value word (index value_at) was read already.
bool dispatch_with_value(moxelInterp* interp, Source* src, moxelPlan* plan, moxelPlanCmd* cmd, WordVec* w,
                         uint32_t value_at, const FastValue& value, int* code) {
    const moxelPlanWord* words = plan->words + cmd->first_word;
    const bool kept = cmd->words_kept && cmd->looked_up_in == interp && cmd->looked_up_epoch == g_command_epoch;
    for (uint32_t k = 0; k < cmd->word_count; ++k) {
        if (k == value_at) {
            words_push_copy(w, value.text, value.len);
            continue;
        }
        const moxelToken& t = src->parsed->tokens[words[k].first];
        if (kept) words_push_borrowed(w, plan->literals + words[k].text, t.len);
        else words_push_copy(w, src->base + t.start, t.len);
    }
    bool stop = may_run_inline(interp, cmd) ? dispatch_inline(interp, w, code, plan, cmd) : dispatch(interp, w, code, cmd);
    words_clear(w);
    return stop;
}

// What dispatch does around a built-in's handler that runs no script and leaves a result.
inline void fast_begin(moxelInterp* interp, const moxelPlanCmd* cmd) {
    ++interp->command_counter;
    if (cmd->inline_kind != MOXEL_INLINE_SET) interp->result_type = 0;
    const uint16_t flags = interp->commands[cmd->looked_up_index].flags;
    if (interp->result_var && !(flags & MOXEL_CMD_RESULT_SAFE)) moxelResolveResult(interp);
}

bool lone_pure_value(moxelInterp* interp, moxelParsed* parsed, int64_t* value, bool* integer);

// Literal word k of a planned command run as a script, as if and the loops run their words.
int run_word_script(moxelInterp* interp, moxelPlan* plan, moxelPlanCmd* cmd, uint32_t k, bool hand_on) {
    if (moxelParsed* parsed = moxelPlanScript(plan, cmd, k)) return eval_parsed(interp, parsed, 0, hand_on);
    const char* text = plan->literals + plan->words[cmd->first_word + k].text;
    return hand_on ? moxelEvalHandOn(interp, text) : moxelEval(interp, text, 0);
}

inline FastOutcome run_wordless(moxelInterp* interp, Source* src, moxelPlan* plan, moxelPlanCmd* cmd, WordVec* w,
                                int* code);

// A branch of if (literal word k) that is one return or incr whose words run nothing runs here,
// as its evaluation would run it: nothing can fail on the way, so nothing of the evaluation's own
// set-up is needed. Anything else, and a command that declines, is evaluated.
// The quiet branch's own frame (its word vector) stays off the stack of the evaluation that a
// branch of another kind goes on to: scripts recurse through here.
__attribute__((noinline)) FastOutcome run_quiet_branch(moxelInterp* interp, moxelParsed* parsed, moxelPlan* inner,
                                                       moxelPlanCmd* one, int* code) {
    Source src;
    src.parsed = parsed;
    src.index = 0;
    src.base = parsed->text;
    src.len = parsed->len;
    src.cmd_start = parsed->text + one->start;
    LocalWords w;
    words_init(&w);
    FastOutcome done = run_wordless(interp, &src, inner, one, &w, code);
    words_free(&w);
    return done;
}

int run_branch(moxelInterp* interp, moxelPlan* plan, moxelPlanCmd* cmd, uint32_t k) {
    moxelParsed* parsed = moxelPlanScript(plan, cmd, k);
    if (!parsed) return run_word_script(interp, plan, cmd, k, true);
    moxelPlan* inner = parsed->plan;
    if (inner && inner->count == 1 && parsed->lone_bracket < 0) {
        moxelPlanCmd* one = &inner->cmds[0];
        const moxelPlanWord* words = inner->words + one->first_word;
        bool plain_return = one->inline_kind == MOXEL_INLINE_RETURN &&
                            (one->word_count == 1 || words[1].form != MOXEL_WORD_CMD);
        bool quiet = one->wordless && (one->inline_kind == MOXEL_INLINE_INCR || plain_return);
        if (quiet && may_run_inline(interp, one) && depth_ok(interp)) {
            int code = MOXEL_OK;
            if (run_quiet_branch(interp, parsed, inner, one, &code) != FAST_DECLINED) return code;
        }
    }
    return eval_parsed(interp, parsed, 0, true);
}

// A text that is one "$name(key)" whose element holds a number (a condition, mostly): the value is
// the outcome, as the text's evaluation would leave it (a number as a command word stands for
// itself). False, with nothing changed, for anything else.
bool lone_number_element(moxelInterp* interp, moxelParsed* parsed) {
    const moxelPlan* plan = parsed->plan;
    if (!plan || plan->count != 1 || plan->cmds[0].word_count != 1 || parsed->lone_bracket >= 0) return false;
    const moxelPlanWord& word = plan->words[plan->cmds[0].first_word];
    moxelToken* tok = &parsed->tokens[word.first];
    if (word.count != 1 || tok->type != PT_VAR || !tok->has_subscript || !fast_paths_on(interp) || !depth_ok(interp))
        return false;
    const char* ref = parsed->text + tok->start - 1;
    size_t len = tok->sub_start + tok->sub_len + 1 - (tok->start - 1);
    const char* text = nullptr;
    moxelVarSite* array_site;
    moxelVarSite* key_site;
    element_sites(parsed, tok, &array_site, &key_site);
    if (moxelReadElementRefAt(interp, ref, len, array_site, key_site, &text) != 0) return false;
    char c0 = text[0];
    if (!(((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == '+' || c0 == '-') && is_decimal_word(text))) return false;
    moxelSetResult(interp, text, 0);
    return true;
}

// if COND BODY ?else BODY? with literal words in script mode: what dispatch and the if handler do.
__attribute__((always_inline)) inline FastOutcome run_wordless_if(moxelInterp* interp, moxelPlan* plan,
                                                                  moxelPlanCmd* cmd, int* code) {
    if (!g_flow_via_eval) return FAST_DECLINED;  // expression-mode conditions take the handler's way
    char** argv = moxelPlanArgv(plan, cmd);
    fast_begin(interp, cmd);
    int c;
    {
        moxelFrameWords lent(interp, static_cast<int>(cmd->word_count), argv);
        ++g_handler_depth;
        // A condition that is one expression running no code: its value decides, as its text would.
        moxelParsed* cond = moxelPlanScript(plan, cmd, 1);
        int64_t value = 0;
        bool integer = false;
        bool known = cond && cond->lone_bracket >= 0 && lone_pure_value(interp, cond, &value, &integer);
        bool element = !known && cond && lone_number_element(interp, cond);
        c = known || element ? MOXEL_OK : run_word_script(interp, plan, cmd, 1, false);
        if (c == MOXEL_OK) {
            bool taken = integer ? value != 0 : moxelNumericTrue(interp->result ? interp->result : "");
            if (taken) c = run_branch(interp, plan, cmd, 2);
            else if (cmd->word_count == 5) c = run_branch(interp, plan, cmd, 4);
        }
        --g_handler_depth;
    }
    *code = c;
    if (c == MOXEL_OK) return FAST_DONE;
    if (c == MOXEL_RETURN && g_handler_depth == 0) *code = MOXEL_OK;
    return FAST_STOP;
}

// set name($key) VALUE into an array that exists: stored as the handler stores an element, with
// the array's record found through the word's site and the key read straight from its variable, no
// "name(key)" word made and split again. Nothing has run when it declines.
__attribute__((noinline)) FastOutcome run_element_set(moxelInterp* interp, Source* src, moxelPlan* plan,
                                                      moxelPlanCmd* cmd, const moxelPlanWord* words, int* code) {
    if (!may_run_inline(interp, cmd) || interp->result_type == VAR_DICTIONARY) return FAST_DECLINED;
    const moxelPlanWord& ref = words[1];
    const char* array_name = plan->literals + ref.text;
    const char* key_name = array_name + ref.len;  // behind the name ("name(" less the parenthesis) and its NUL
    moxelToken* tok = &src->parsed->tokens[ref.first];
    const char* key = nullptr;
    size_t key_len = 0;
    if (moxelReadVarTextAt(interp, key_name, moxelParsedVarSite(src->parsed, tok + 1), &key, &key_len) != 0 ||
        key_len == 0)
        return FAST_DECLINED;
    // set ends a subscript at its first ")" and cleans it of quotes and backslash-blanks.
    for (size_t i = 0; i < key_len; ++i)
        if (key[i] == ')' || key[i] == '"' || key[i] == '\\') return FAST_DECLINED;
    FastValue value;
    if (fast_value(interp, src, plan, words[2], &value, code) != 1 || value.binary ||
        value.len >= MOXEL_RESULT_STANDS_FROM)
        return FAST_DECLINED;
    if (!moxelSetElementAt(interp, array_name, moxelParsedVarSite(src->parsed, tok), key, value.text))
        return FAST_DECLINED;
    fast_begin(interp, cmd);
    if (value.len > 0 && value.len < 256) moxelSetShortResult(interp, value.text, value.len);
    else moxelSetResult(interp, value.text, static_cast<int>(value.len));
    *code = MOXEL_OK;
    return FAST_DONE;
}

// set NAME [expr {...}] whose expression runs no code (literals, variables and the built-in
// operators): its value goes straight into the variable with its number, as the bracket, the
// expression's handler and set would leave things. Nothing has run when it declines.
// child: the bracket's parsed text, compiled already.
__attribute__((noinline)) FastOutcome run_set_expr(moxelInterp* interp, Source* src, moxelPlan* plan,
                                                   const moxelPlanWord* words, const moxelParsed* child,
                                                   int* code) {
    if (!child->braced_expr) return FAST_DECLINED;
    auto* program = static_cast<moxelExprProgram*>(child->braced_program);
    if (!program->real_only || !unwatched(interp) || !expr_is_builtin(interp) || !depth_ok(interp))
        return FAST_DECLINED;
    const char* name = word_name(plan, words[1]);
    moxelVarSite* site = word_site(src->parsed, words[1]);
    moxelVar* found = moxelSlotFind(interp, name, site);
    if (!found && !(found = moxelFindVarAt(interp, name, site))) return FAST_DECLINED;
    char buf[MOXEL_REAL_TEXT_SIZE];
    size_t n = 0;
    moxelVarNumber num;
    if (!moxelExprPureValue(interp, program, buf, &n, &num)) return FAST_DECLINED;
    moxelVar* var = moxelWriteVarNumber(found, buf, n, num);
    if (!var) return FAST_DECLINED;  // set reports it, after the bracket has run again
    interp->command_counter += 2;    // the expression's and set's
    interp->last_code = MOXEL_OK;
    moxelSetResultFromBuffer(interp, buf, n);
    *code = MOXEL_OK;
    return FAST_DONE;
}

__attribute__((always_inline)) inline FastOutcome run_wordless(moxelInterp* interp, Source* src, moxelPlan* plan,
                                                               moxelPlanCmd* cmd, WordVec* w, int* code) {
    const moxelPlanWord* words = plan->words + cmd->first_word;
    switch (cmd->inline_kind) {
        case MOXEL_INLINE_IF: return run_wordless_if(interp, plan, cmd, code);
        case MOXEL_INLINE_SET: {
            if (words[1].form == MOXEL_WORD_ELEMENT) return run_element_set(interp, src, plan, cmd, words, code);
            if (words[2].form == MOXEL_WORD_CMD) {
                const moxelParsed* child = src->parsed->tokens[words[2].first].child;
                if (child && child->braced_program) {
                    FastOutcome done = run_set_expr(interp, src, plan, words, child, code);
                    if (done != FAST_DECLINED) return done;
                }
            }
            FastValue value;
            int got = fast_value(interp, src, plan, words[2], &value, code);
            if (got < 0) return FAST_STOP;
            if (got == 0) return FAST_DECLINED;
            // A binary value is stored by set itself, with its size.
            if (value.binary)
                return dispatch_with_value(interp, src, plan, cmd, w, 2, value, code) ? FAST_STOP : FAST_DONE;
            const char* name = word_name(plan, words[1]);
            // set's kernel, as the handler reaches it; a dictionary result is the handler's. The
            // result may stand for the variable where dispatch would let the handler do so.
            if (!may_run_inline(interp, cmd) || interp->result_type == VAR_DICTIONARY ||
                !moxelSetText(interp, name, moxelFindVarAt(interp, name, word_site(src->parsed, words[1])),
                              value.text, value.len,
                              (interp->commands[cmd->looked_up_index].flags & MOXEL_CMD_RESULT_SAFE) != 0,
                              value.is_result))
                return dispatch_with_value(interp, src, plan, cmd, w, 2, value, code) ? FAST_STOP : FAST_DONE;
            fast_begin(interp, cmd);
            *code = MOXEL_OK;
            return FAST_DONE;
        }
        case MOXEL_INLINE_RETURN: {
            FastValue value{"", 0, false};
            if (cmd->word_count == 2) {
                int got = fast_value(interp, src, plan, words[1], &value, code);
                if (got < 0) return FAST_STOP;
                if (got == 0) return FAST_DECLINED;
                // Only a bracket runs code that could change the command meanwhile.
                if (words[1].form == MOXEL_WORD_CMD && !may_run_inline(interp, cmd))
                    return dispatch_with_value(interp, src, plan, cmd, w, 1, value, code) ? FAST_STOP : FAST_DONE;
            }
            fast_begin(interp, cmd);
            if (!value.is_result) moxelSetReturnValue(interp, value.text, value.len);
            // As dispatch ends a return that reached no procedure.
            *code = g_handler_depth == 0 ? MOXEL_OK : MOXEL_RETURN;
            return FAST_STOP;
        }
        case MOXEL_INLINE_INCR: {
            const char* name = word_name(plan, words[1]);
            moxelVarSite* site = word_site(src->parsed, words[1]);
            moxelVar* var = moxelSlotFind(interp, name, site);
            if (!var) var = moxelFindVarAt(interp, name, site);
            if (!var || var->parent || var->type != VAR_AUTO || var->is_pointer || var->is_constant || !var->value)
                return FAST_DECLINED;
            int64_t value = 0, step = 1;
            if (!moxelVarPlainInt(var, &value)) return FAST_DECLINED;
            // A step in a variable counts when it is a plain decimal, which the handler reads alike.
            if (cmd->word_count == 3 && words[2].form == MOXEL_WORD_VAR) {
                if (moxelReadVarIntAt(interp, word_name(plan, words[2]), word_site(src->parsed, words[2]), &step) != 0)
                    return FAST_DECLINED;
            } else if (cmd->word_count == 3) {
                moxelPlainDecimal(plan->literals + words[2].text, &step);
            }
            fast_begin(interp, cmd);
            char buf[24];
            int n = moxelIncrPlainVar(var, value, step, false, buf);
            moxelSetShortResult(interp, buf, static_cast<size_t>(n));
            *code = MOXEL_OK;
            return FAST_DONE;
        }
        default: return FAST_DECLINED;
    }
}

// $name of a dictionary variable as its kept text, for a rule that takes dictionaries.
__attribute__((noinline)) bool lend_dict_word(moxelInterp* interp, const char* name, moxelVarSite* site, WordVec* w) {
    moxelVar* dict = moxelReadDictVarAt(interp, name, site);
    return dict && words_push_dict(w, dict);
}

// A word of literal pieces and plain names of ordinary variables (k$i): making it runs nothing.
bool pieces_run_nothing(moxelInterp* interp, Source* src, moxelToken* first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        Tok t = token_of(src, first + i);
        if (t.type == PT_VAR ? !plain_var_piece(interp, t, *src) : t.type != PT_ESC && t.type != PT_STR) return false;
    }
    return true;
}

// A word of several pieces (or one the paths above leave), made piece by piece as run makes it:
// false when the evaluation ends with *code. Its frame stays off the stack of the common words.
__attribute__((noinline)) bool word_of_pieces(moxelInterp* interp, Source* src, moxelToken* first, uint32_t count,
                                              WordVec* w, int* code) {
    bool word_binary = false;
    for (uint32_t i = 0; i < count; ++i) {
        Tok t = token_of(src, first + i);
        char* owned = nullptr;
        const char* piece = t.s;
        size_t n = t.n;
        size_t owned_len = SIZE_MAX, owned_cap = SIZE_MAX;
        bool binary = false;
        if (t.type == PT_VAR) {
            owned = var_piece(interp, t, *src, code, &owned_len, &owned_cap, &binary);
        } else if (t.type == PT_CMD) {
            owned = cmd_piece(interp, t, src, code, &owned_len);
            owned_cap = word_cap(owned_len);
        }
        if ((t.type == PT_VAR || t.type == PT_CMD) && !owned) return false;
        if (owned) {
            piece = owned;
            n = owned_len != SIZE_MAX ? owned_len : std::strlen(owned);
            if (owned_cap == SIZE_MAX) owned_cap = n;
        }
        if (i == 0) {
            if (owned) words_push_owned(w, owned, n, owned_cap);
            else words_push_copy(w, piece, n);
            word_binary = binary;
        } else {
            bool fits = words_join(interp, w, piece, n, binary, &word_binary);
            word_release(owned, owned_cap);
            if (!fits) {
                *code = MOXEL_ERROR;
                return false;
            }
        }
    }
    return true;
}

// Runs a parsed text by its plan: the same words and dispatches as run, without reading the
// separators again each time.
__attribute__((noinline)) int widest_command(const moxelPlan* plan) {
    int most = 1;
    for (int c = 0; c < plan->count; ++c)
        if (static_cast<int>(plan->cmds[c].word_count) > most) most = static_cast<int>(plan->cmds[c].word_count);
    return most;
}

// Inlined into eval_parsed: one frame for both (a script level holds several of them). Runs the
// plan's commands from first on, code standing for the one before. tail (or NULL): a wordless
// "return [...]" whose bracket has a plan of its own stops the run before it (see TailReturn).
__attribute__((always_inline)) inline int run_plan(moxelInterp* interp, Source* src, TailReturn* tail = nullptr,
                                                   int first = 0, int code = MOXEL_OK) {
    moxelParsed* parsed = src->parsed;
    moxelPlan* plan = parsed->plan;
    // Scripts recurse through here: the words take as much of the C stack as the plan's widest
    // command needs (up to kInlineWords; a wider one grows onto the heap).
    int room = plan->widest;
    if (room == 0) room = plan->widest = widest_command(plan);
    if (room > kInlineWords) room = kInlineWords;
    WordVec w;
    words_init(&w, static_cast<char**>(__builtin_alloca(sizeof(char*) * static_cast<size_t>(room + 1))),
               static_cast<WordBlock*>(__builtin_alloca(sizeof(WordBlock) * static_cast<size_t>(room))), room);
    bool stop = false;
    for (int c = first; c < plan->count && !stop; ++c) {
        moxelPlanCmd* cmd = &plan->cmds[c];
        const moxelPlanWord* words = plan->words + cmd->first_word;
        src->cmd_start = src->base + cmd->start;
        if (tail && cmd->wordless && cmd->inline_kind == MOXEL_INLINE_RETURN && cmd->word_count == 2 &&
            words[1].form == MOXEL_WORD_CMD && may_run_inline(interp, cmd)) {
            // The bracket's parse, once a run has made it (run_bracket makes it the first time).
            moxelParsed* child = parsed->tokens[words[1].first].child;
            if (child && !child->braced_expr && child->lone_bracket < 0 && child->plan) {
                tail->cmd = cmd;
                tail->child = child;
                tail->index = c;
                break;
            }
        }
        if (cmd->wordless && may_run_inline(interp, cmd)) {
            FastOutcome done = run_wordless(interp, src, plan, cmd, &w, &code);
            if (done == FAST_STOP) break;
            if (done == FAST_DONE) continue;
        }
        // A command known from the last run may take long variable values as they stand.
        const BorrowRule* rule = nullptr;
        bool known = words[0].literal && cmd->looked_up_in == interp && cmd->looked_up_epoch == g_command_epoch;
        if (words[0].literal && !known) {
            // Looked up before the words are made (dispatch would, just after), so that the
            // first run already knows what the command does with its words.
            if (moxelCmd* found = moxelGetCommand(interp, plan->literals + words[0].text)) {
                remember_command(interp, cmd, found);
                known = true;
            }
        }
        if (known && cmd->borrow_rule) rule = static_cast<const BorrowRule*>(cmd->borrow_rule);
        // A command that leaves its words alone gets the literal words as the plan's own texts.
        const bool kept = known && cmd->words_kept;
        int borrowed = 0;
        for (uint32_t k = 0; k < cmd->word_count && !stop; ++k) {
            const moxelPlanWord& word = words[k];
            moxelToken* first = &parsed->tokens[word.first];
            if (word.literal) {
                if (kept) words_push_borrowed(&w, plan->literals + word.text, word.len);
                else words_push_copy(&w, plan->literals + word.text, word.len);
                continue;
            }
            if (rule && word.form == MOXEL_WORD_VAR) {
                // $name alone: reading it runs nothing and changes nothing.
                if (moxelVar* var = moxelReadVarAt(interp, plan->literals + word.text, moxelParsedVarSite(parsed, first))) {
                    size_t len = moxelVarTextLength(var);
                    if (len >= kBorrowFrom) {
                        words_push_var(&w, var, len);
                        ++borrowed;
                    } else {
                        words_push_copy(&w, var->value, len);
                    }
                    continue;
                }
                if (rule->dictionaries && lend_dict_word(interp, plan->literals + word.text, moxelParsedVarSite(parsed, first), &w)) {
                    ++borrowed;
                    continue;
                }
            }
            if (borrowed && word.form == MOXEL_WORD_CMD && integer_bracket(interp, token_of(src, first), src)) {
                size_t n = interp->result ? result_word_length(interp, result_text_length(interp)) : 0;
                size_t cap;
                char* block = result_word(interp, n, &cap);
                words_push_owned(&w, block, n, cap);
                continue;
            }
            // Anything else may run code that changes variables: borrowed texts are copied first.
            if (borrowed && !pieces_run_nothing(interp, src, first, word.count)) {
                words_own_all(&w);
                borrowed = 0;
            }
            if (word.form == MOXEL_WORD_VAR && g_long_texts.empty()) {
                // "$name" alone whose value is plain text: as var_piece reads it.
                const char* text = nullptr;
                size_t len = 0;
                if (moxelReadVarTextAt(interp, plan->literals + word.text, moxelParsedVarSite(parsed, first), &text,
                                       &len) == 0) {
                    words_push_owned(&w, word_copy(text, len), len, word_cap(len));
                    continue;
                }
            } else if (word.form == MOXEL_WORD_CMD) {
                // One bracket: as cmd_piece runs it.
                if (!run_bracket_text(interp, src->base + first->start, first->len, first, src, &code)) {
                    stop = true;
                    break;
                }
                size_t n = interp->result ? result_word_length(interp, result_text_length(interp)) : 0;
                size_t cap;
                char* block = result_word(interp, n, &cap);
                words_push_owned(&w, block, n, cap);
                continue;
            }
            if (word.count == 1 && first->type == PT_VAR && lend_var_word(interp, token_of(src, first), *src, &w))
                continue;
            if (!word_of_pieces(interp, src, first, word.count, &w, &code)) {
                stop = true;
                break;
            }
        }
        if (stop) break;
        // What was borrowed for the command found at the last run is copied when the table has
        // changed meanwhile, or when this call's words rule the borrow out.
        if (borrowed || kept) {
            bool still = cmd->looked_up_in == interp && cmd->looked_up_epoch == g_command_epoch;
            if (!still || (borrowed && (g_single_step ||
                                        !(interp->commands[cmd->looked_up_index].handler == rule->handler &&
                                          rule->check(w.n, w.v)))))
                words_own_all(&w);
        }
        if (cmd->inline_kind && may_run_inline(interp, cmd)) {
            if (dispatch_inline(interp, &w, &code, plan, cmd)) break;
        } else if (dispatch(interp, &w, &code, words[0].literal ? cmd : nullptr)) {
            break;
        }
        words_clear(&w);
    }
    words_free(&w);
    return code;
}

// A text that is one bracketed command: when the command's result is a number, that number is
// the outcome (as dispatch would find); anything else is dispatched as the command word.
__attribute__((noinline)) int run_lone_bracket(moxelInterp* interp, Source* src) {
    Tok t = token_of(src, &src->parsed->tokens[src->parsed->lone_bracket]);
    int code = MOXEL_OK;
    size_t n = 0;
    if (!(t.n > 0 && t.s[0] >= '0' && t.s[0] <= '9')) {
        // The result is the bracket's: a number stands as it is, no copy of it made and set again.
        if (!run_bracket(interp, t, src, &code)) return code;
        const char* r = interp->result ? interp->result : "";
        char c0 = r[0];
        if (((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == '+' || c0 == '-') && is_decimal_word(r)) {
            interp->result_len = static_cast<int>(std::strlen(r));
            interp->result_var = nullptr;
            return MOXEL_OK;
        }
        n = std::strlen(r);
        LocalWords w;
        words_init(&w);
        words_push_owned(&w, word_copy(r, n), n, word_cap(n));
        dispatch(interp, &w, &code);
        words_free(&w);
        return code;
    }
    char* piece = cmd_piece(interp, t, src, &code, &n);
    if (!piece) return code;
    char c0 = piece[0];
    if (((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == '+' || c0 == '-') && is_decimal_word(piece)) {
        moxelSetResult(interp, piece, static_cast<int>(n));
        word_release(piece, word_cap(n));
        return MOXEL_OK;
    }
    LocalWords w;
    words_init(&w);
    words_push_owned(&w, piece, n, word_cap(n));
    dispatch(interp, &w, &code);
    words_free(&w);
    return code;
}

// A text that is one bracketed "expr {...}" whose program ran before and runs no code on the way
// (a condition, mostly): what eval_parsed, run_lone_bracket and run_braced_expr would do, without
// them; the value also in *value when it is an integer (*integer). False, with nothing changed,
// when it is not such a text now.
// Its value when it is no integer-only program: the result, as lone_pure_value leaves it. A frame
// of its own: conditions are mostly integers.
__attribute__((noinline)) bool lone_real_value(moxelInterp* interp, moxelExprProgram* program, int64_t* value,
                                               bool* integer) {
    char buf[MOXEL_REAL_TEXT_SIZE];
    size_t n = 0;
    moxelVarNumber num;
    if (!moxelExprPureValue(interp, program, buf, &n, &num)) return false;
    moxelSetResultFromBuffer(interp, buf, n);
    *integer = num.kind == MOXEL_NUM_INT;
    if (*integer) *value = num.ival;
    return true;
}

bool lone_pure_value(moxelInterp* interp, moxelParsed* parsed, int64_t* value, bool* integer) {
    moxelParsed* child = parsed->tokens[parsed->lone_bracket].child;
    if (!child || !child->braced_program || !fast_paths_on(interp)) return false;
    // Both depth checks of the general way (this text, then the bracket's) pass.
    if (g_eval_depth + 1 >= MOXEL_MAX_EVAL_DEPTH + EVALS_PER_PROC_LEVEL * moxelFrameLevel(interp)) return false;
    if (!expr_is_builtin(interp)) return false;
    auto* program = static_cast<moxelExprProgram*>(child->braced_program);
    if (moxelExprIntegerValue(interp, program, value)) {
        char buf[24];
        int n = moxelFormatInt(buf, *value);
        moxelSetShortResult(interp, buf, static_cast<size_t>(n));
        *integer = true;
    } else if (!lone_real_value(interp, program, value, integer)) {
        return false;
    }
    interp->last_code = 0;
    interp->result_type = 0;
    ++interp->command_counter;
    return true;
}

bool lone_pure_expr(moxelInterp* interp, moxelParsed* parsed) {
    int64_t value;
    bool integer;
    return lone_pure_value(interp, parsed, &value, &integer);
}

}  // namespace

bool integer_bracket(moxelInterp* interp, const Tok& t, Source* src) {
    if (t.n == 0 || !t.cached || !src->parsed) return false;
    moxelParsed* child = moxelParseChild(src->parsed, t.cached);
    if (!child || !child->braced_expr || !child->braced_program) return false;
    if (!fast_paths_on(interp) || !expr_is_builtin(interp) || !depth_ok(interp)) return false;
    if (!moxelExprRunIntegers(interp, static_cast<moxelExprProgram*>(child->braced_program))) return false;
    interp->result_type = 0;
    ++interp->command_counter;
    return true;
}

// Runs the command of a bracket token whose text does not start with a digit, leaving its result
// as the interpreter's: false when the evaluation ends with *code.
bool run_bracket_text(moxelInterp* interp, const char* s, size_t n, moxelToken* cached, Source* src, int* code) {
    int c = MOXEL_OK;
    if (n > 0) {
        moxelParsed* child = cached ? moxelParseChild(src->parsed, cached) : nullptr;
        if (!child) c = eval_span(interp, s, n, 0);
        else if (!child->braced_expr || !run_braced_expr(interp, child, &c)) c = eval_parsed(interp, child, 0);
    }
    if (c != MOXEL_OK && c != MOXEL_RETURN && c != MOXEL_BREAK) {
        *code = c;
        return false;
    }
    interp->last_code = c;
    return true;
}

namespace {

// The closing "return [...]" of a tail, its bracket run: what run_bracket, fast_value and the
// return's own step do after the bracket's evaluation ended with c. True when the body's run
// ends there with *code; false when return, changed meanwhile, ran as a command that let the
// body go on (with *code as the code so far).
__attribute__((noinline)) bool finish_tail_return(moxelInterp* interp, Source* src, moxelPlanCmd* cmd, int c,
                                                  int* code) {
    if (c != MOXEL_OK && c != MOXEL_RETURN && c != MOXEL_BREAK) {
        *code = c;
        return true;
    }
    interp->last_code = c;
    if (!may_run_inline(interp, cmd)) {
        const char* r = interp->result ? interp->result : "";
        size_t n = interp->result ? result_text_length(interp) : 0;
        size_t whole = result_word_length(interp, n);
        FastValue value{r, whole, true, whole != n};
        LocalWords w;
        words_init(&w);
        *code = MOXEL_OK;
        bool stop = dispatch_with_value(interp, src, src->parsed->plan, cmd, &w, 1, value, code);
        words_free(&w);
        return stop;
    }
    fast_begin(interp, cmd);
    *code = g_handler_depth == 0 ? MOXEL_OK : MOXEL_RETURN;
    return true;
}

// The rest of the body after a tail whose return ran as another command.
__attribute__((noinline)) int resume_plan(moxelInterp* interp, Source* src, int first, int code) {
    return run_plan(interp, src, nullptr, first, code);
}

// A tail's bracket ended with c: the return and the rest of the body's evaluation (a frame of
// its own, off the stack while the bracket runs).
__attribute__((noinline)) int end_tail(moxelInterp* interp, moxelParsed* body, TailReturn* tail, int c) {
    Source src;
    src.parsed = body;
    src.index = 0;
    src.base = body->text;
    src.len = body->len;
    src.cmd_start = tail->cmd_start;
    int code = MOXEL_OK;
    if (!finish_tail_return(interp, &src, tail->cmd, c, &code)) code = resume_plan(interp, &src, tail->index + 1, code);
    // What eval_parsed does as the body's evaluation ends.
    if (code == MOXEL_ERROR || code == MOXEL_STOP) note_error_line(interp, src, code);
    moxelParseRelease(body);
    --g_eval_depth;
    return code;
}

}  // namespace

int eval_parsed(moxelInterp* interp, moxelParsed* parsed, uint16_t subst_only, bool hand_on, TailReturn* tail) {
    if (parsed->lone_bracket >= 0 && !subst_only && lone_pure_expr(interp, parsed)) return MOXEL_OK;
    if (!depth_ok(interp)) return depth_exceeded(interp);
    ++g_eval_depth;
    ++parsed->refs;  // held while it runs, whatever the cache does meanwhile
    moxelClearResult(interp);
    Source src;
    src.parsed = parsed;
    src.index = 0;
    src.base = parsed->text;
    src.len = parsed->len;
    int code;
    if (subst_only) code = run(interp, &src, subst_only);
    else if (parsed->lone_bracket >= 0) code = run_lone_bracket(interp, &src);
    else if (parsed->plan) {
        code = run_plan(interp, &src, tail);
        if (tail && tail->child) {
            tail->cmd_start = src.cmd_start;
            return code;  // the caller runs the bracket and ends this evaluation
        }
    } else {
        code = run(interp, &src, subst_only);
    }
    if (code == MOXEL_ERROR || code == MOXEL_STOP) note_error_line(interp, src, code);
    if (interp->result_var && !hand_on) moxelResolveResult(interp);
    moxelParseRelease(parsed);
    --g_eval_depth;
    return code;
}

}  // namespace moxel_eval

using namespace moxel_eval;

int moxelEvalProcBody(moxelInterp* interp, moxelParsed* body) {
    TailReturn tail;
    int code = eval_parsed(interp, body, 0, true, &tail);
    if (!tail.child) return code;
    return end_tail(interp, body, &tail, eval_parsed(interp, tail.child, 0));
}
