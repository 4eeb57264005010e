// The evaluator: tokens (from the parse cache, or read as they come for long texts) become words,
// words become a command, the command is dispatched; plus substitution and its two commands.
#include "core/eval.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "core/block_recycling.h"
#include "core/compile.h"
#include "core/eval_internal.h"
#include "core/control.h"
#include "core/errors.h"
#include "core/expr.h"
#include "core/help_trace.h"
#include "core/list_text.h"
#include "core/parse_cache.h"
#include "core/script_escapes.h"
#include "core/vars.h"
#include "core/options.h"
#include "lib/numbers.h"
#include "lib/console.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "platform/keys.h"
#include "platform/terminal.h"

uint16_t g_trace_to_log = 0;
const char* g_trace_log_name = "trace.log";
int g_handler_depth = 0;
int g_expand_seen_line = 0;
int g_eval_depth = 0;

using namespace moxel_eval;

// ---- Default hooks ----------------------------------------------------------------------------------

namespace {

int default_var_value(moxelInterp*, const char*, char**) { return 1; }
char* default_var_indirect(moxelInterp*, const char*) { return nullptr; }
int default_array_element(moxelInterp*, const char*, const char*, char**, uint16_t) { return 0; }

char* copy_span(const char* s, size_t n) {
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) moxelOutOfMemory("the evaluator");
    if (n) std::memcpy(out, s, n);
    out[n] = '\0';
    return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void unescape_text(char* text) { moxelUnescape(text); }

}  // namespace

moxelEvalHooks g_eval_hooks = {default_var_value, default_var_indirect, default_array_element,
                               moxelSplitList,    unescape_text,        nullptr,
                               nullptr};

// ---- Words ------------------------------------------------------------------------------------------

namespace moxel_eval {

// The word pool of this thread (eval_internal.h).
thread_local WordPool g_word_pool;


// ---- Long texts ----------------------------------------------------------------------------------
// A text too long for the parse cache is read as it runs, from a copy of the evaluator's own.
// Nested evaluations of a text that lies inside a live copy (a long braced body handed to if) or
// equals one (eval $script once more) read that copy instead of making another, so that memory
// stays near the size of the script however deep the nesting. A long braced word of such a copy
// is lent to a handler that leaves its words alone: the closing brace is replaced by a NUL for the
// time of the command (a hole) and put back after. Nesting is strictly last in, first out, so a
// reader never meets a hole of a command that is still running around it.
std::vector<LongText*> g_long_texts;  // live copies

// The copy whose text holds the n bytes at p, or NULL.
LongText* long_text_holding(const char* p, size_t n) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    for (size_t i = g_long_texts.size(); i-- > 0;) {
        LongText* t = g_long_texts[i];
        uintptr_t b = reinterpret_cast<uintptr_t>(t->text);
        if (a >= b && a - b <= t->len && n <= t->len - (a - b)) return t;
    }
    return nullptr;
}

// A live copy with the same n bytes of text as p (none of its holes placed inside), or NULL.
LongText* long_text_equal(const char* p, size_t n) {
    for (size_t i = g_long_texts.size(); i-- > 0;) {
        LongText* t = g_long_texts[i];
        if (t->len == n && t->text != p && std::memcmp(t->text, p, n) == 0) return t;
    }
    return nullptr;
}

LongText* long_text_copy(const char* p, size_t n) {
    LongText* t = new LongText{static_cast<char*>(std::malloc(n + 1)), n, 1};
    if (!t->text) moxelOutOfMemory("the evaluator");
    std::memcpy(t->text, p, n);
    t->text[n] = '\0';
    g_long_texts.push_back(t);
    return t;
}

void long_text_release(LongText* t) {
    if (--t->refs > 0) return;
    for (size_t i = g_long_texts.size(); i-- > 0;)
        if (g_long_texts[i] == t) {
            g_long_texts.erase(g_long_texts.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    std::free(t->text);
    delete t;
}

// A lent word gives its text back: the hole is closed, the long text let go.
void word_give_back(WordVec* w, WordBlock& b) {
    if (b.hole) b.p[b.len] = b.hole_char;
    if (b.shared) long_text_release(b.shared);
    b.hole = false;
    b.kind = WORD_BORROWED;
    b.shared = nullptr;
    --w->lent;
}

__attribute__((noinline)) void words_grow(WordVec* w, int need) {
    int size = w->size ? w->size : 8;
    while (size <= need) size *= 2;
    bool was_inline = words_inline(w);
    char** v = static_cast<char**>(std::realloc(was_inline ? nullptr : w->v, sizeof(char*) * (size + 1)));
    if (!v) moxelOutOfMemory("the evaluator");
    WordBlock* blk = static_cast<WordBlock*>(std::realloc(was_inline ? nullptr : w->blk, sizeof(WordBlock) * size));
    if (!blk) moxelOutOfMemory("the evaluator");
    if (was_inline) {
        std::memcpy(v, w->v, sizeof(char*) * (w->n + 1));
        std::memcpy(blk, w->blk, sizeof(WordBlock) * w->n);
    }
    w->v = v;
    w->blk = blk;
    w->size = size;
}

void words_push_copy(WordVec* w, const char* s, size_t n) { words_push_owned(w, word_copy(s, n), n, word_cap(n)); }

// A variable's value as a word, uncopied (for a handler with a borrow rule).
void words_push_var(WordVec* w, moxelVar* var, size_t n) {
    words_push_borrowed(w, var->value, n);
    w->blk[w->n - 1].kind = WORD_OF_VAR;
    w->blk[w->n - 1].from = var;
}

bool words_push_dict(WordVec* w, moxelVar* var) {
    size_t n = 0;
    const char* text = moxelDictVarText(var, &n);
    if (n < kBorrowFrom) return false;
    words_push_borrowed(w, text, n);
    w->blk[w->n - 1].kind = WORD_OF_VAR;
    w->blk[w->n - 1].from = var;
    return true;
}

// n characters of a long text at text, lent as a word: the character after them becomes the
// word's terminator until the word is given back (hole), unless it already is one.
void words_push_lent(WordVec* w, char* text, size_t n, LongText* shared) {
    words_push_borrowed(w, text, n);
    WordBlock& b = w->blk[w->n - 1];
    if (text[n] != '\0') {
        b.hole = true;
        b.hole_char = text[n];
        text[n] = '\0';
    }
    b.kind = WORD_LENT;
    b.shared = shared;
    ++w->lent;
}

// Borrowed word i becomes a copy of its own (while its text is still as it was read).
void word_own(WordVec* w, int i) {
    WordBlock& b = w->blk[i];
    if (!b.borrowed()) return;
    char* copy = word_copy(b.p, b.len);
    if (b.kind == WORD_LENT) word_give_back(w, b);
    w->v[i] = b.p = copy;
    b.cap = word_cap(b.len);
    b.kind = WORD_OWNED;
}

void words_own_all(WordVec* w) {
    for (int i = 0; i < w->n; ++i) word_own(w, i);
}

void words_append(WordVec* w, const char* s, size_t n) {
    if (n == 0) return;
    int i = w->n - 1;
    word_own(w, i);
    WordBlock& b = w->blk[i];
    size_t need = b.len + n;
    if (need > b.cap) {
        size_t cap = b.cap * 2 > need ? b.cap * 2 : need;
        char* grown = static_cast<char*>(std::realloc(b.p, cap + 1));
        if (!grown) moxelOutOfMemory("the evaluator");
        w->v[i] = b.p = grown;
        b.cap = cap;
    }
    std::memcpy(b.p + b.len, s, n);
    b.len = need;
    b.p[need] = '\0';
}

// Adds a piece to the last word. A word of several pieces is text: a binary value among them
// gives its text up to its first NUL, as a C-string does, and the pieces after it stay. The word
// is binary (*word_binary) only while its one piece is a binary value. False when too long.
bool words_join(moxelInterp* interp, WordVec* w, const char* piece, size_t n, bool piece_binary, bool* word_binary) {
    if (*word_binary) {
        *word_binary = false;
        WordBlock& b = w->blk[w->n - 1];
        b.len = std::strlen(b.p);
    }
    if (piece_binary) n = std::strlen(piece);
    if (!moxelCheckValueSum(interp, w->blk[w->n - 1].len, n, "eval")) return false;
    words_append(w, piece, n);
    return true;
}

// Frees the words as they stand now: a word a handler put in place goes back to malloc.
void words_clear(WordVec* w) {
    for (int i = 0; i < w->n; ++i) {
        if (w->blk[i].borrowed()) {
            if (w->blk[i].kind == WORD_LENT) word_give_back(w, w->blk[i]);
            continue;
        }
        if (w->v[i] == w->blk[i].p) word_release(w->v[i], w->blk[i].cap);
        else std::free(w->v[i]);
    }
    w->n = 0;
    if (w->v) w->v[0] = nullptr;
}

}  // namespace moxel_eval

char* moxelJoinWords(char** out, int argc, char** argv) {
    if (!out || *out) return nullptr;
    if (argc == 1) {
        *out = copy_span(argv[0] ? argv[0] : "", argv[0] ? std::strlen(argv[0]) : 0);
        return *out;
    }
    size_t total = 1;
    for (int i = 0; i < argc; ++i) total += (argv[i] ? std::strlen(argv[i]) : 0) + 3;
    char* text = static_cast<char*>(std::malloc(total));
    if (!text) moxelOutOfMemory("the evaluator");
    char* w = text;
    for (int i = 0; i < argc; ++i) {
        if (i) *w++ = ' ';
        const char* word = argv[i];
        if (!word || !*word) {
            *w++ = '{';
            *w++ = '}';
            continue;
        }
        size_t n = std::strlen(word);
        bool wrap = std::memchr(word, ' ', n) != nullptr;
        if (wrap) *w++ = '{';
        std::memcpy(w, word, n);
        w += n;
        if (wrap) *w++ = '}';
    }
    *w = '\0';
    *out = text;
    return text;
}

// ---- Reports ------------------------------------------------------------------------------------------

namespace moxel_eval {
namespace {

// "No variable" with the script around the failing term. base..base+len is the evaluated text.
__attribute__((noinline)) void report_var_not_found(moxelInterp* interp, long site, const char* name,
                                                    const char* base, size_t len, const char* term) {
    bool quiet = g_try_quiet != 0;
    int shown = moxelReportError(interp, "(%li) eval: No variable '%s' at level %li in %s near term:\r\n'",
                                 site, name, static_cast<long>(moxelFrameLevel(interp)), moxelProcName(interp));
    if (!shown || quiet || !(g_verbose || g_debug || g_single_step)) return;
    const char* from = term - base > 30 ? term - 30 : base;
    std::string piece = moxelMaskedPiece(base, from, term);
    char context[64];
    int n = 0;
    bool in_space = false;
    for (const char* p = piece.c_str(); *p && n < 62; ++p) {
        if (is_space(*p)) {
            if (!in_space) context[n++] = ' ';
            in_space = true;
        } else {
            context[n++] = *p;
            in_space = false;
        }
    }
    context[n] = '\0';
    ConsolePrintf("%s", context);
    char bad[32];
    int k = 0;
    const char* end = base + len;
    for (const char* p = term; p < end && k < 31 && *p != ' ' && *p != '\t' && *p != '"'; ++p)
        bad[k++] = *p;
    bad[k] = '\0';
    SetTextAttribute(0xE0);
    ConsolePrintf("%s", bad);
    ClearConsoleAttributes();
    ConsolePrintf("'\r\n");
    if (g_expand_seen_line) ConsolePrintf("Check for problematic {*} operator");
}

__attribute__((noinline)) void report_parse_error(moxelInterp* interp, const char* base, const char* at) {
    const char* from = at - base > 30 ? at - 30 : base;
    std::string piece = moxelMaskedPiece(base, from, from + strnlen(from, 30));
    char msg[256];
    std::snprintf(msg, sizeof msg, "eval: Parse error in %s near term:\r\n'%-.30s'...", moxelProcName(interp),
                  piece.c_str());
    moxelSetErrorCode(interp, 1, msg);
}

// The stack-trace line of a command: word 0 and each further word braced, each cut at 80.
__attribute__((noinline)) bool push_call_trace(WordVec* w) {
    size_t total = 1;
    for (int i = 0; i < w->n; ++i) total += 80 + 6;
    char* line = static_cast<char*>(std::malloc(total));
    if (!line) moxelOutOfMemory("the evaluator");
    size_t n = 0;
    for (int i = 0; i < w->n; ++i) {
        std::string shown = moxelShownWord(w->n, w->v, i, 80);
        const char* word = shown.c_str();
        size_t len = w->v[i] ? std::strlen(w->v[i]) : 0;
        size_t take = shown.size();
        if (i) {
            line[n++] = ' ';
            line[n++] = '{';
        }
        if (take) std::memcpy(line + n, word, take);
        n += take;
        if (i) {
            if (len >= 80) {
                std::memcpy(line + n, "...", 3);
                n += 3;
            }
            line[n++] = '}';
        }
    }
    line[n] = '\0';
    bool pushed = g_call_trace.pushstr(line) >= 0;
    std::free(line);
    return pushed;
}

}  // namespace

// A decimal number as a command word: digits with at most one ".", an optional sign first.
bool is_decimal_word(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '+' || *s == '-') ++s;
    int digits = 0, dots = 0;
    for (; *s; ++s) {
        if (*s >= '0' && *s <= '9') ++digits;
        else if (*s == '.' && dots == 0) ++dots;
        else return false;
    }
    return digits > 0;
}



WordVec* g_running_words = nullptr;  // the words of the handler running now

// When text is a word of the running command that holds a NUL byte (a binary value), the line of
// that byte; 0 otherwise. A C string ends at the NUL: running it would drop the rest unseen.
int nul_line_of_word(const char* text, size_t len) {
    const WordVec* w = g_running_words;
    if (!w) return 0;
    for (int i = 0; i < w->n; ++i) {
        if (w->blk[i].p != text || w->blk[i].len <= len) continue;
        int line = 1;
        for (size_t k = 0; k < len; ++k)
            if (text[k] == '\n') ++line;
        return line;
    }
    return 0;
}

namespace {

__attribute__((noinline)) int nul_refused(moxelInterp* interp, int line) {
    moxelReportError(interp, "eval: Script text holds a NUL byte in line %i at level %i in %s\r\n", line,
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}


BorrowRule g_borrow_rules[kMaxBorrowRules];
int g_borrow_rule_count = 0;

const BorrowRule* borrow_rule_for(moxelCmdHandler handler) {
    for (int i = 0; i < g_borrow_rule_count; ++i)
        if (g_borrow_rules[i].handler == handler) return &g_borrow_rules[i];
    return nullptr;
}

// Runs one handler with the frame holding its words for the time of the call.
__attribute__((always_inline)) inline int call_handler(moxelInterp* interp, moxelCmdHandler handler, void* priv,
                                                       WordVec* w) {
    moxelFrameWords lent(interp, w->n, w->v);
    WordVec* outer = g_running_words;
    g_running_words = w;
    ++g_handler_depth;
    int code = handler(interp, w->n, w->v, priv);
    --g_handler_depth;
    g_running_words = outer;
    return code;
}

// A command word that names no command: autoexec, the unknown command or the error. Its frame
// stays off the stack of the common dispatch.
__attribute__((noinline)) int dispatch_unknown(moxelInterp* interp, WordVec* w) {
    int c;
    moxelCmd* unknown = nullptr;
    moxelResolveResult(interp);
    if (g_autoexec && g_eval_hooks.exec_handler) {
        ++interp->command_counter;
        c = g_eval_hooks.exec_handler(interp, w->n, w->v, nullptr);
    } else if (!g_autoexec && (unknown = moxelGetCommand(interp, "unknown")) != nullptr) {
        moxelCmdHandler handler = unknown->handler;
        void* priv = unknown->privdata;
        words_reserve(w, w->n + 1);
        std::memmove(w->v + 1, w->v, sizeof(char*) * w->n);
        std::memmove(w->blk + 1, w->blk, sizeof(WordBlock) * w->n);
        w->v[0] = word_copy("unknown", 7);
        w->blk[0] = WordBlock{};
        w->blk[0].p = w->v[0];
        w->blk[0].len = 7;
        w->blk[0].cap = word_cap(7);
        ++w->n;
        w->v[w->n] = nullptr;
        ++interp->command_counter;
        c = call_handler(interp, handler, priv, w);
    } else {
        c = MOXEL_ERROR;
        moxelReportError(interp, "eval: Command or proc '%.50s' was not found at level %i in %s (autoexec is OFF)\r\n",
                         w->v[0], interp->level, moxelProcName(interp));
    }
    return c;
}

}  // namespace

// A planned command remembers the record its literal first word found, while the table stands.
void remember_command(moxelInterp* interp, moxelPlanCmd* hint, moxelCmd* cmd) {
    hint->looked_up_in = interp;
    hint->looked_up_epoch = g_command_epoch;
    hint->looked_up_index = static_cast<int32_t>(cmd - interp->commands);
    hint->borrow_rule = borrow_rule_for(cmd->handler);
    hint->words_kept = (cmd->flags & MOXEL_CMD_WORDS_KEPT) != 0;
    hint->inline_found = hint->inline_kind && cmd->handler == moxelInlineHandler(hint->inline_kind);
}


// Dispatches the command in w. Returns true when the evaluation ends with *code. hint: where a
// planned command with a literal first word remembers the record it found (or NULL).
bool dispatch(moxelInterp* interp, WordVec* w, int* code, moxelPlanCmd* hint) {
    moxelCallFrame* saved_frame = nullptr;
    bool switched = false;
    // A planned command's literal first word was looked at once: no "::", no number.
    const bool plain_first = hint && hint->plain_first;
    if (!plain_first && w->v[0][0] == ':' && w->v[0][1] == ':') {
        saved_frame = interp->callframe;
        moxelCallFrame* root = moxelGetCallFrame(interp, 0);
        if (root) {
            interp->callframe = root;
            switched = true;
        }
    }
    char c0 = w->v[0][0];
    if (!plain_first && ((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == '+' || c0 == '-') && is_decimal_word(w->v[0])) {
        moxelSetResult(interp, w->v[0], 0);
        *code = MOXEL_OK;
        if (switched) interp->callframe = saved_frame;
        return false;
    }
    moxelCmd* cmd;
    if (hint && hint->looked_up_in == interp && hint->looked_up_epoch == g_command_epoch) {
        cmd = &interp->commands[hint->looked_up_index];
    } else {
        cmd = moxelGetCommand(interp, w->v[0]);
        if (hint && cmd) remember_command(interp, hint, cmd);
    }
    if (w->lent && (!cmd || !(cmd->flags & MOXEL_CMD_WORDS_KEPT))) words_own_all(w);
    if (!cmd) {
        int c = dispatch_unknown(interp, w);
        if (switched) interp->callframe = saved_frame;
        *code = c;
        return c != MOXEL_OK;
    }
    // The record moves or goes when the handler registers or removes commands: keep what the
    // call needs.
    moxelCmdHandler handler = cmd->handler;
    void* priv = cmd->privdata;
    uint16_t flags = cmd->flags;
    uint32_t counter = interp->command_counter;
    if (interp->trace_on && moxelTraceMatches(interp, w->v[0])) moxelTraceExec(interp, w->n, w->v);
    ++interp->command_counter;
    bool pushed = g_stacktrace ? push_call_trace(w) : false;
    if (g_single_step && moxelStepPrompt(interp, w->v[0])) {
        if (pushed) std::free(g_call_trace.popstr());
        if (switched) interp->callframe = saved_frame;
        *code = MOXEL_STOP;
        return true;
    }
    if (hint ? hint->inline_kind != MOXEL_INLINE_SET : w->v[0][0] != 's' || std::strcmp(w->v[0], "set") != 0)
        interp->result_type = 0;
    // A result standing for a variable's value becomes text before a handler that might read it.
    bool defer = (flags & MOXEL_CMD_RESULT_SAFE) && !interp->trace_on && !g_single_step;
    if (interp->result_var && !defer) moxelResolveResult(interp);
    interp->result_defer_ok = defer ? 1 : 0;
    int c = call_handler(interp, handler, priv, w);
    interp->result_defer_ok = 0;
    if (switched) interp->callframe = saved_frame;
    if (pushed) std::free(g_call_trace.popstr());
    if (interp->result_var && interp->trace_on) moxelResolveResult(interp);
    if (interp->trace_on && !g_trace_to_log && w->n > 0 && w->v[0] && moxelTraceMatches(interp, w->v[0]))
        moxelTraceReturn(interp, counter, w->v[0]);
    *code = c;
    if (c == MOXEL_OK) return false;
    if (c == MOXEL_RETURN) {
        if ((flags & 1) == 0) {
            if (g_handler_depth == 0) *code = MOXEL_OK;
            return true;
        }
        if (moxelFrameLevel(interp) == 0) *code = MOXEL_OK;
        return false;
    }
    return true;
}

namespace {

int g_error_line = 0;

}  // namespace

// An error leaving the outermost evaluation remembers the line of the command it came from.
// Every evaluation left with an error adds a step to the error's chain.
void note_error_line(moxelInterp* interp, const Source& src, int code) {
    if (code != MOXEL_ERROR && code != MOXEL_STOP) return;
    const char* at = src.cmd_start && src.cmd_start >= src.base && src.cmd_start <= src.base + src.len
                         ? src.cmd_start : src.base;
    int line = 1;
    for (const char* p = src.base; p < at; ++p)
        if (*p == '\n') ++line;
    if (g_eval_depth == 1) g_error_line = line;
    moxelNoteErrorStep(interp, src.base, src.len, at, line);
}

namespace {

int source_next(Source* src, Tok* t, const char** error_at) {
    if (src->parsed) {
        moxelToken* k = &src->parsed->tokens[src->index];
        if (src->index < src->parsed->count - 1) ++src->index;
        if (k->type == PT_PARSE_ERROR) {
            *error_at = src->base + k->start;
            return 1;
        }
        t->type = k->type;
        t->s = src->base + k->start;
        t->n = k->len;
        t->has_sub = k->has_subscript != 0;
        t->sub = src->base + k->sub_start;
        t->sub_n = static_cast<int>(k->sub_len);
        t->before_quote = k->before_quote != 0;
        t->cached = k;
        return 0;
    }
    const char* at = src->ps->p;
    if (moxelNextToken(src->ps)) {
        *error_at = at ? at : src->base;
        return 1;
    }
    t->type = src->ps->type;
    t->s = src->ps->start;
    t->n = static_cast<size_t>(moxelTokenLength(src->ps));
    t->has_sub = src->ps->type == PT_VAR && src->ps->has_subscript;
    t->sub = src->ps->subscript_start;
    t->sub_n = src->ps->subscript_len;
    t->before_quote = src->ps->type == PT_EXPAND && src->ps->len > 0 && *src->ps->p == '"';
    t->cached = nullptr;
    return 0;
}


}  // namespace

__attribute__((noinline)) int depth_exceeded(moxelInterp* interp) {
    moxelReportError(interp, "eval: Too many nested evaluations (%i) at level %i in %s\r\n",
                     g_eval_depth, moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

namespace {
int array_ref(moxelInterp* interp, const char* array_name, const char* sub, int sub_len, char** value);

// "$name(key)" read in place through the token's sites: true with *value borrowing the element.
bool read_element(moxelInterp* interp, const Tok& t, const Source& src, const char** value) {
    moxelVarSite* array_site = nullptr;
    moxelVarSite* key_site = nullptr;
    if (t.cached && src.parsed) element_sites(src.parsed, t.cached, &array_site, &key_site);
    size_t len = static_cast<size_t>(t.sub + t.sub_n + 1 - (t.s - 1));
    return moxelReadElementRefAt(interp, t.s - 1, len, array_site, key_site, value) == 0;
}

}  // namespace

// A variable token becomes its value (a new heap text; its length in *len and a word block's
// capacity in *cap when known, else SIZE_MAX) or the evaluation ends with *code. *binary tells
// a binary value, whose length counts its NUL bytes.
__attribute__((noinline)) char* var_piece(moxelInterp* interp, const Tok& t, const Source& src, int* code,
                                          size_t* len, size_t* cap, bool* binary) {
    *len = SIZE_MAX;
    *cap = SIZE_MAX;
    *binary = false;
    // Most names are short: no allocation for them.
    char short_name[64];
    char* name = short_name;
    if (t.n < sizeof short_name) {
        std::memcpy(short_name, t.s, t.n);
        short_name[t.n] = '\0';
    } else {
        name = copy_span(t.s, t.n);
    }
    char* value = nullptr;
    const char* plain = nullptr;
    size_t plain_len = 0;
    if (name[0] == '$' || name[0] == '{') {
        if (!t.has_sub) {
            value = g_eval_hooks.var_indirect ? g_eval_hooks.var_indirect(interp, name) : nullptr;
            if (!value) {
                moxelReportError(interp, "(%li) eval: No variable reference to '%s' at level %li in %s\r\n", 14288L,
                                 name, static_cast<long>(moxelFrameLevel(interp)), moxelProcName(interp));
                moxelSetResult(interp, "", 0);
                *code = MOXEL_ERROR;
            }
        } else {
            // $$p(k) and ${n}(k): the variable store's reader, as expr and let read them.
            const char* ref = t.s - 1;
            size_t ref_len = static_cast<size_t>(t.sub + t.sub_n + 1 - ref);
            if (moxelSubstVarRef(interp, ref, ref_len, &value, 1) != 0) {
                std::free(value);
                value = nullptr;
                moxelSetResult(interp, "", 0);
                *code = MOXEL_ERROR;
            }
        }
    } else if (!t.has_sub && moxelReadVarTextAt(interp, name, t.cached && src.parsed ? moxelParsedVarSite(src.parsed, t.cached) : nullptr,
                                                &plain, &plain_len) == 0) {
        value = word_copy(plain, plain_len);
        *len = plain_len;
        *cap = word_cap(plain_len);
    } else if (!t.has_sub) {
        int found = g_eval_hooks.var_value ? g_eval_hooks.var_value(interp, name, &value) : 1;
        if (found == 1) {
            report_var_not_found(interp, name[0] == ':' ? 14583L : 14535L, name, src.base, src.len, t.s);
            moxelSetResult(interp, "", 0);
            *code = MOXEL_ERROR;
        } else if (found != 0) {
            std::free(value);
            value = nullptr;
            *code = MOXEL_ERROR;
        } else if (!value) {
            value = copy_span("", 0);
        } else if (moxelVar* var = moxelGetVar(interp, name, -1); var && var->size > 0 && var->type == VAR_AUTO) {
            // A binary value comes whole, NUL bytes included: its length says where it ends.
            *len = static_cast<size_t>(var->size);
            *cap = *len;
            *binary = true;
        }
    } else if (const char* element = nullptr;
               read_element(interp, t, src, &element)) {
        // An element with a plain key, read in place.
        size_t n = std::strlen(element);
        value = word_copy(element, n);
        *len = n;
        *cap = word_cap(n);
    } else if (array_ref(interp, name, t.sub, t.sub_n, &value)) {
        moxelReportError(interp, "(%li) eval: No variable reference to '%s' at level %li in %s\r\n", 14472L, name,
                         static_cast<long>(moxelFrameLevel(interp)), moxelProcName(interp));
        moxelSetResult(interp, "", 0);
        value = nullptr;
        *code = MOXEL_ERROR;
    }
    if (name != short_name) std::free(name);
    return value;
}


// $name of a long value that equals a live long text (eval $script inside that script): the word
// is that text, held, instead of another copy. False when that is not so (read it the usual way).
bool lend_var_word(moxelInterp* interp, const Tok& t, const Source& src, WordVec* w) {
    if (g_long_texts.empty() || t.has_sub || t.n == 0 || t.n >= 64 || t.s[0] == '$' || t.s[0] == '{') return false;
    char name[64];
    std::memcpy(name, t.s, t.n);
    name[t.n] = '\0';
    const char* text = nullptr;
    size_t len = 0;
    moxelVarSite* site = t.cached && src.parsed ? moxelParsedVarSite(src.parsed, t.cached) : nullptr;
    if (moxelReadVarTextAt(interp, name, site, &text, &len) != 0 || len <= MOXEL_PARSE_CACHE_MAX_TEXT) return false;
    LongText* same = long_text_equal(text, len);
    if (!same) return false;
    ++same->refs;
    words_push_lent(w, same->text, len, same);
    return true;
}

// $name alone, a long value, as a word of a command with a borrow rule: the variable's own text.
// The rule is asked again once the words are complete (keep_borrowed_words).
bool borrow_var_word(moxelInterp* interp, const Tok& t, const Source& src, WordVec* w) {
    if (g_borrow_rule_count == 0 || w->n == 0 || g_single_step || t.has_sub || t.n == 0 || t.n >= 64 ||
        t.s[0] == '$' || t.s[0] == '{')
        return false;
    char name[64];
    std::memcpy(name, t.s, t.n);
    name[t.n] = '\0';
    moxelVarSite* site = t.cached && src.parsed ? moxelParsedVarSite(src.parsed, t.cached) : nullptr;
    moxelVar* var = moxelReadVarAt(interp, name, site);
    size_t len = var ? moxelVarTextLength(var) : 0;
    if (!var) {
        moxelVar* dict = moxelReadDictVarAt(interp, name, site);
        if (!dict) return false;
        moxelCmd* cmd = moxelGetCommand(interp, w->v[0]);
        const BorrowRule* rule = cmd ? borrow_rule_for(cmd->handler) : nullptr;
        return rule && rule->dictionaries && words_push_dict(w, dict);
    }
    if (len < kBorrowFrom) return false;
    moxelCmd* cmd = moxelGetCommand(interp, w->v[0]);
    if (!cmd || !borrow_rule_for(cmd->handler)) return false;
    words_push_var(w, var, len);
    return true;
}

bool plain_var_piece(moxelInterp* interp, const Tok& t, const Source& src) {
    if (t.type != PT_VAR || t.has_sub || t.n == 0 || t.n >= 64 || t.s[0] == '$' || t.s[0] == '{') return false;
    char name[64];
    std::memcpy(name, t.s, t.n);
    name[t.n] = '\0';
    moxelVarSite* site = t.cached && src.parsed ? moxelParsedVarSite(src.parsed, t.cached) : nullptr;
    const char* text = nullptr;
    size_t len = 0;
    return moxelReadVarTextAt(interp, name, site, &text, &len) == 0;
}

// Words borrowed from variables become copies before anything runs that could change them.
void words_own_borrowed(WordVec* w) {
    for (int i = 0; i < w->n; ++i)
        if (w->blk[i].kind == WORD_OF_VAR) word_own(w, i);
}

// The complete words keep what borrow_var_word lent them when the command's rule allows it.
void keep_borrowed_words(moxelInterp* interp, WordVec* w) {
    moxelCmd* cmd = g_single_step ? nullptr : moxelGetCommand(interp, w->v[0]);
    const BorrowRule* rule = cmd ? borrow_rule_for(cmd->handler) : nullptr;
    if (!rule || !rule->check(w->n, w->v)) words_own_borrowed(w);
}


namespace {

}  // namespace

char* result_word(moxelInterp* interp, size_t n, size_t* cap) {
    if (n >= kTakeResultFrom && interp->result && !interp->result_var && interp->result_type != VAR_DICTIONARY) {
        size_t text_len;
        char* block = moxelTakeResult(interp, &text_len);
        *cap = n;
        return block;
    }
    *cap = word_cap(n);
    return word_copy(interp->result ? interp->result : "", n);
}

// Runs a bracketed command; the piece is its result (a word block of n bytes).
char* cmd_piece(moxelInterp* interp, const Tok& t, Source* src, int* code, size_t* n) {
    if (t.n > 0 && t.s[0] >= '0' && t.s[0] <= '9') {
        moxelSetResult(interp, t.s, static_cast<int>(t.n));
        interp->last_code = 0;
        *n = t.n;
        return word_copy(t.s, t.n);
    }
    if (!run_bracket(interp, t, src, code)) return nullptr;
    return bracket_result_piece(interp, n);
}

char* bracket_result_piece(moxelInterp* interp, size_t* n) {
    *n = interp->result ? result_word_length(interp, std::strlen(interp->result)) : 0;
    size_t cap;
    return result_word(interp, *n, &cap);
}

namespace {

// Words of the command in subst_only mode, joined, as the result.
__attribute__((noinline)) void finish_subst_only(moxelInterp* interp, WordVec* w) {
    for (int i = 1; i < w->n; ++i)
        if (g_eval_hooks.unescape) g_eval_hooks.unescape(w->v[i]);
    char* joined = nullptr;
    moxelJoinWords(&joined, w->n, w->v);
    moxelSetResult(interp, joined, 0);
    std::free(joined);
}

// Places an expanded piece: each list element a word of its own.
__attribute__((noinline)) int expand_piece(moxelInterp* interp, WordVec* w, const char* piece) {
    moxelSetResult(interp, piece, 0);
    interp->last_code = 0;
    char** items = nullptr;
    int count = g_eval_hooks.split_list ? g_eval_hooks.split_list(piece, &items, 0) : 0;
    for (int i = 0; i < count; ++i) {
        const char* item = items[i] ? items[i] : "";
        size_t n = std::strlen(item);
        if (n == 0) {
            words_push_copy(w, "{}", 2);
        } else if (item[0] == '$' || item[0] == '[') {
            char* braced = static_cast<char*>(std::malloc(n + 3));
            if (!braced) moxelOutOfMemory("the evaluator");
            braced[0] = '{';
            std::memcpy(braced + 1, item, n);
            braced[n + 1] = '}';
            braced[n + 2] = '\0';
            words_push_owned(w, braced, n + 2, n + 2);
        } else {
            words_push_copy(w, item, n);
        }
    }
    free_string_array(&items, count);
    return count;
}

// A long braced word of the text being read goes to the handler as the text itself (see
// LongText); dispatch copies it for a handler that might change its words.
__attribute__((noinline)) void lend_braced(WordVec* w, Source* src, const char* piece, size_t n) {
    ++src->owner->refs;
    words_push_lent(w, const_cast<char*>(piece), n, src->owner);
}

}  // namespace

int run(moxelInterp* interp, Source* src, uint16_t subst_only) {
    int code = MOXEL_OK;
    LocalWords w;
    words_init(&w);
    bool expand = false;
    bool open_word = false;  // adjacent pieces have a word to join
    bool word_binary = false;  // the open word is one binary value so far
    int borrowed = 0;          // words that are variables' own texts (borrow_var_word)
    int prev = PT_EOL;
    Tok t;
    for (;;) {
        const char* error_at = nullptr;
        if (source_next(src, &t, &error_at)) {
            report_parse_error(interp, src->base, error_at);
            code = MOXEL_ERROR;
            break;
        }
        int type = t.type;
        if (type == PT_EOF) break;
        if (type == PT_SEP) {
            prev = PT_SEP;
            continue;
        }
        if (type == PT_EXPAND && !t.before_quote) {
            expand = true;
            prev = PT_SEP;
            continue;
        }
        if (type == PT_EOL) {
            prev = PT_EOL;
            expand = false;
            open_word = false;
            if (w.n == 0) continue;
            if (subst_only) {
                finish_subst_only(interp, &w);
                code = MOXEL_OK;
                break;
            }
            if (borrowed) keep_borrowed_words(interp, &w);
            borrowed = 0;
            if (dispatch(interp, &w, &code)) break;
            words_clear(&w);
            continue;
        }
        // A piece: literal text, a variable's value or a command's result.
        char* owned = nullptr;
        const char* piece = t.s;
        size_t n = t.n;
        size_t owned_len = SIZE_MAX, owned_cap = SIZE_MAX;
        bool binary = false;
        if (type == PT_VAR) {
            if (!expand && !subst_only && (prev == PT_SEP || prev == PT_EOL || !open_word) &&
                lend_var_word(interp, t, *src, &w)) {
                if (w.n == 1) src->cmd_start = t.s;
                open_word = true;
                prev = type;
                continue;
            }
            if (!expand && !subst_only && (prev == PT_SEP || prev == PT_EOL || !open_word) &&
                borrow_var_word(interp, t, *src, &w)) {
                ++borrowed;
                word_binary = false;
                open_word = true;
                prev = type;
                continue;
            }
            // A subscript or a bracket may run code that changes variables.
            if (borrowed && !plain_var_piece(interp, t, *src)) {
                words_own_borrowed(&w);
                borrowed = 0;
            }
            owned = var_piece(interp, t, *src, &code, &owned_len, &owned_cap, &binary);
            if (!owned) break;
        } else if (type == PT_CMD) {
            // An integer expr runs no code: the words borrowed before it stay as they are.
            if (borrowed && integer_bracket(interp, t, src)) {
                owned = bracket_result_piece(interp, &owned_len);
            } else {
                if (borrowed) words_own_borrowed(&w);
                borrowed = 0;
                owned = cmd_piece(interp, t, src, &code, &owned_len);
            }
            if (!owned) break;
            owned_cap = word_cap(owned_len);
        } else if (type == PT_EXPAND) {
            n = 0;  // before a quoted word the marker adds nothing
        }
        if (owned) {
            piece = owned;
            n = owned_len != SIZE_MAX ? owned_len : std::strlen(owned);
            if (owned_cap == SIZE_MAX) owned_cap = n;
        }
        bool new_word = prev == PT_SEP || prev == PT_EOL || !open_word;
        if (new_word) {
            if (w.n == 0) src->cmd_start = t.s;
            if (type == PT_ESC) expand = false;
            if (expand) {
                expand = false;
                if (!owned) {
                    owned = word_copy(piece, n);  // literal pieces are spans of the text
                    owned_cap = word_cap(n);
                }
                open_word = expand_piece(interp, &w, owned) > 0;
                word_release(owned, owned_cap);
            } else {
                if (owned) words_push_owned(&w, owned, n, owned_cap);
                else if (type == PT_STR && src->owner && n > MOXEL_PARSE_CACHE_MAX_TEXT)
                    lend_braced(&w, src, piece, n);
                else words_push_copy(&w, piece, n);
                open_word = true;
                word_binary = binary;
            }
        } else {
            bool fits = words_join(interp, &w, piece, n, binary, &word_binary);
            word_release(owned, owned_cap);
            if (!fits) {
                code = MOXEL_ERROR;
                break;
            }
        }
        prev = type;
    }
    words_free(&w);
    return code;
}

namespace {


}  // namespace



// The first len bytes of text; the text must stay unchanged while it runs.
int eval_span(moxelInterp* interp, const char* text, size_t len, uint16_t subst_only, bool hand_on) {
    if (!depth_ok(interp)) return depth_exceeded(interp);
    moxelParsed* parsed = moxelParseAcquire(text, len);
    if (parsed) {
        int code = eval_parsed(interp, parsed, subst_only, hand_on);
        moxelParseRelease(parsed);
        return code;
    }
    ++g_eval_depth;
    moxelSetResult(interp, "", 0);
    Source src;
    src.parsed = nullptr;
    src.index = 0;
    moxelParser ps;
    moxelParserInitSpan(&ps, text, static_cast<int>(len));
    src.ps = &ps;
    src.base = text;
    src.len = len;
    src.owner = subst_only ? nullptr : long_text_holding(text, len);
    int code = run(interp, &src, subst_only);
    if (code == MOXEL_ERROR || code == MOXEL_STOP) note_error_line(interp, src, code);
    if (interp->result_var && !hand_on) moxelResolveResult(interp);
    --g_eval_depth;
    return code;
}

namespace {

// The element named by array_name and the subscript text (substituted the way the variable store
// substitutes subscripts): 0 with a heap copy in *value, 1 after a report.
int array_ref(moxelInterp* interp, const char* array_name, const char* sub, int sub_len, char** value) {
    if (!array_name || !*array_name || !value || !sub) {
        moxelReportError(interp, "eval_resolve: Unknown error parsing array at level %i in %s\r\n", interp->level,
                         moxelProcName(interp));
        return 1;
    }
    char* key = nullptr;
    if (moxelSubstSubscript(interp, sub, sub_len > 0 ? static_cast<size_t>(sub_len) : 0, &key, 1) != 0) return 1;
    char* element = nullptr;
    int found = g_eval_hooks.array_element ? g_eval_hooks.array_element(interp, array_name, key, &element, 0) : 0;
    if (!found) {
        moxelReportError(interp, "eval: No array item '%s(%s)' at level %i in %s\r\n", array_name, key, interp->level,
                         moxelProcName(interp));
        std::free(key);
        return 1;
    }
    std::free(key);
    *value = copy_span(element ? element : "", element ? std::strlen(element) : 0);
    return 0;
}

}  // namespace
}  // namespace moxel_eval

moxelHeldScript::moxelHeldScript(const char* text) : moxelHeldScript(text, nullptr) {}

moxelHeldScript::moxelHeldScript(const char* text, moxelParsed* parsed) : text_(text), parsed_(parsed), nul_line_(0) {
    if (parsed) {
        ++parsed->refs;
        return;
    }
    size_t len = text && *text ? std::strlen(text) : 0;
    nul_line_ = len ? nul_line_of_word(text, len) : 0;
    if (len && !nul_line_) parsed_ = moxelParseAcquire(text, len);  // NULL for long texts: they are read as they run
}

moxelHeldScript::~moxelHeldScript() { moxelParseRelease(parsed_); }

int moxelHeldScript::run(moxelInterp* interp, bool hand_on) {
    if (!interp) return MOXEL_ERROR;
    if (nul_line_) return nul_refused(interp, nul_line_);
    return parsed_ ? eval_parsed(interp, parsed_, 0, hand_on) : hand_on ? moxelEvalHandOn(interp, text_) : moxelEval(interp, text_, 0);
}

int moxelEvalParsed(moxelInterp* interp, moxelParsed* parsed, bool hand_on) {
    if (!interp || !parsed) return MOXEL_ERROR;
    return eval_parsed(interp, parsed, 0, hand_on);
}

void moxelFrameWords::restore_below() {
    for (moxelCallFrame* f = interp_->callframe; f; f = f->parent) {
        if (f == frame_) {
            f->argc = argc_;
            f->argv = argv_;
            return;
        }
    }
}

bool moxelCalledByEvaluator(char** argv) { return argv && g_running_words && g_running_words->v == argv; }

void moxelAllowBorrowedWords(moxelCmdHandler handler, bool (*check)(int argc, char** argv)) {
    if (!handler || !check || borrow_rule_for(handler) || g_borrow_rule_count >= kMaxBorrowRules) return;
    g_borrow_rules[g_borrow_rule_count++] = BorrowRule{handler, check, false};
}

void moxelAllowDictionaryWords(moxelCmdHandler handler, bool (*check)(int argc, char** argv)) {
    moxelAllowBorrowedWords(handler, check);
    for (int i = 0; i < g_borrow_rule_count; ++i)
        if (g_borrow_rules[i].handler == handler && g_borrow_rules[i].check == check) g_borrow_rules[i].dictionaries = true;
}

int moxelErrorLine() { return g_error_line; }

moxelVar* moxelWordSource(char** argv, int i) {
    WordVec* w = g_running_words;
    if (!w || w->v != argv || i < 0 || i >= w->n || w->blk[i].kind != WORD_OF_VAR || w->v[i] != w->blk[i].p)
        return nullptr;
    return w->blk[i].from;
}

void moxelOwnWord(char** argv, int i) {
    WordVec* w = g_running_words;
    if (w && w->v == argv && i >= 0 && i < w->n && w->v[i] == w->blk[i].p) word_own(w, i);
}

size_t moxelWordLength(char** argv, int i) {
    WordVec* w = g_running_words;
    if (!w || w->v != argv || i < 0 || i >= w->n || w->v[i] != w->blk[i].p) return SIZE_MAX;
    return w->blk[i].len;
}

int moxelEvalArrayRef(moxelInterp* interp, moxelParser* parser, const char* array_name, char** value) {
    if (!parser || !parser->has_subscript)
        return array_ref(interp, array_name, nullptr, 0, value);
    return array_ref(interp, array_name, parser->subscript_start, parser->subscript_len, value);
}

namespace {

int eval_text(moxelInterp* interp, const char* script, uint16_t subst_only, bool hand_on) {
    if (!interp) return MOXEL_ERROR;
    if (!script || !*script) return MOXEL_OK;
    size_t len = std::strlen(script);
    if (int line = nul_line_of_word(script, len)) return nul_refused(interp, line);
    if (len <= MOXEL_PARSE_CACHE_MAX_TEXT) return eval_span(interp, script, len, subst_only, hand_on);
    // A long text is read as it runs, from the evaluator's own copy, so that a handler that frees
    // or rewrites the caller's text does not pull it away underneath. A text that is (part of) a
    // live copy already is read there.
    if (len > INT32_MAX) len = INT32_MAX;
    LongText* held = long_text_holding(script, len);
    const char* text = script;
    if (!held || script[len] != '\0') {
        held = long_text_equal(script, len);
        if (held) text = held->text;
    }
    if (held) ++held->refs;
    else text = (held = long_text_copy(script, len))->text;
    int code = eval_span(interp, text, len, subst_only, hand_on);
    long_text_release(held);
    return code;
}

}  // namespace

int moxelEval(moxelInterp* interp, const char* script, uint16_t subst_only) {
    return eval_text(interp, script, subst_only, false);
}

int moxelEvalHandOn(moxelInterp* interp, const char* script) { return eval_text(interp, script, 0, true); }

// ---- Substitution --------------------------------------------------------------------------------------

namespace {

bool is_subst_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\t' ||
           c == ':' || c == '&' || c == '_' || c == '.' || c == '(' || c == ')';
}

struct Text {
    char* s;
    size_t n;
    size_t cap;
};

void text_add(Text* t, const char* s, size_t n) {
    if (t->n + n + 1 > t->cap) {
        size_t cap = t->cap ? t->cap : 64;
        while (cap < t->n + n + 1) cap *= 2;
        char* grown = static_cast<char*>(std::realloc(t->s, cap));
        if (!grown) moxelOutOfMemory("the evaluator");
        t->s = grown;
        t->cap = cap;
    }
    if (n) std::memcpy(t->s + t->n, s, n);
    t->n += n;
    t->s[t->n] = '\0';
}

// Appends a variable's value; false when there is none (reported).
bool subst_variable(moxelInterp* interp, Text* out, const char* name, bool braced, int do_backslashes) {
    char* value = g_eval_hooks.var_indirect ? g_eval_hooks.var_indirect(interp, name) : nullptr;
    if (!value) {
        if (braced)
            moxelReportError(interp, "%s: Variable '%s' not found at level %i in '%s'\r\n", "subst", name,
                             interp->level, moxelProcName(interp));
        else
            moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", "subst", name,
                             interp->level, moxelProcName(interp));
        return false;
    }
    if (do_backslashes && g_eval_hooks.unescape) g_eval_hooks.unescape(value);
    size_t n = std::strlen(value);
    bool fits = moxelCheckValueSum(interp, out->n, n, "subst");
    if (fits) text_add(out, value, n);
    std::free(value);
    return fits;
}

}  // namespace

char* moxelSubstCore(moxelInterp* interp, const char* text, int do_variables, int do_commands, int do_backslashes,
                     int* code) {
    int dummy;
    if (!code) code = &dummy;
    *code = MOXEL_OK;
    Text out = {};
    text_add(&out, "", 0);
    if (!text) return out.s;
    const size_t total = std::strlen(text);
    char prev = '\0';
    const char* p = text;
    while (*p) {
        char c = *p;
        if (c == '$' && do_variables) {
            if (p[1] == '{') {
                const char* close = find_closing(p + 1, '{', '}');
                if (close && close - (p + 1) > 1) {
                    char* name = copy_span(p + 2, static_cast<size_t>(close - (p + 2)));
                    bool ok = subst_variable(interp, &out, name, true, do_backslashes);
                    std::free(name);
                    if (!ok) {
                        std::free(out.s);
                        *code = MOXEL_ERROR;
                        return nullptr;
                    }
                    prev = '}';
                    p = close + 1;
                } else {
                    prev = '{';
                    p += 2;  // the "$" and the "{" go
                }
                continue;
            }
            const char* q = p + 1;
            while (*q && is_subst_name_char(*q)) ++q;
            // A subscript holding a substitution ($a($i), $a([f])): the reference as a word reads it.
            if ((*q == '$' || *q == '[') && std::memchr(p + 1, '(', static_cast<size_t>(q - (p + 1)))) {
                size_t n = moxelVarRefLength(p, total - static_cast<size_t>(p - text));
                if (n > 0 && p[n - 1] == ')') {
                    char* value = nullptr;
                    bool ok = moxelSubstVarRef(interp, p, n, &value, 1) == 0;
                    if (ok && do_backslashes && g_eval_hooks.unescape) g_eval_hooks.unescape(value);
                    size_t vn = ok ? std::strlen(value) : 0;
                    ok = ok && moxelCheckValueSum(interp, out.n, vn, "subst");
                    if (ok) text_add(&out, value, vn);
                    std::free(value);
                    if (!ok) {
                        std::free(out.s);
                        *code = MOXEL_ERROR;
                        return nullptr;
                    }
                    prev = ')';
                    p += n;
                    continue;
                }
            }
            if (q == p + 1) {
                prev = p[1] ? p[1] : '$';
                p += p[1] ? 2 : 1;  // the "$" and the character after it go
                continue;
            }
            char* name = copy_span(p + 1, static_cast<size_t>(q - (p + 1)));
            bool ok = subst_variable(interp, &out, name, false, do_backslashes);
            std::free(name);
            if (!ok) {
                std::free(out.s);
                *code = MOXEL_ERROR;
                return nullptr;
            }
            prev = q[-1];
            p = q;
            continue;
        }
        if (c == '[' && do_commands && prev != '\\') {
            const char* close = find_closing(p, '[', ']');
            if (close && close - p > 1) {
                char* script = copy_span(p + 1, static_cast<size_t>(close - (p + 1)));
                int rc = moxelEval(interp, script, 0);
                std::free(script);
                if (rc != MOXEL_OK && rc != MOXEL_CONTINUE && rc != MOXEL_RETURN) {
                    std::free(out.s);
                    *code = rc;
                    return nullptr;
                }
                if (interp->result && *interp->result) {
                    size_t n = std::strlen(interp->result);
                    if (!moxelCheckValueSum(interp, out.n, n, "subst")) {
                        std::free(out.s);
                        *code = MOXEL_ERROR;
                        return nullptr;
                    }
                    text_add(&out, interp->result, n);
                }
                prev = ']';
                p = close + 1;
            } else {
                prev = '[';
                ++p;  // the "[" goes
            }
            continue;
        }
        text_add(&out, p, 1);
        prev = c;
        ++p;
    }
    return out.s;
}

char* moxelSubst(moxelInterp* interp, const char* text, int do_variables, int do_commands, int do_backslashes) {
    return moxelSubstCore(interp, text, do_variables, do_commands, do_backslashes, nullptr);
}

int moxelCommandSubst(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int vars = 1, cmds = 1, bs = 1;
    const char* text = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcasecmp(a, "-nobackslashes") == 0) bs = 0;
        else if (strcasecmp(a, "-nocommands") == 0) cmds = 0;
        else if (strcasecmp(a, "-novariables") == 0) vars = 0;
        else text = a;
    }
    if (!text) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    int code = MOXEL_OK;
    char* out = moxelSubstCore(interp, text, vars, cmds, bs, &code);
    moxelSetResult(interp, out ? out : "", 0);
    std::free(out);
    return code;
}

int moxelCommandExpand(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    size_t n = std::strlen(argv[1]);
    char* script = static_cast<char*>(std::malloc(n + 4));
    if (!script) moxelOutOfMemory("the evaluator");
    std::memcpy(script, "{*}", 3);
    std::memcpy(script + 3, argv[1], n + 1);
    int code = moxelEval(interp, script, 0);
    std::free(script);
    return code;
}
