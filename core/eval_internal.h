// The evaluator's own pieces, shared by the general path (eval.cpp) and the fast paths beside it
// (plan_exec.cpp): word vectors, long texts, token sources, and the routines both call. Nothing
// else includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/compile.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/parse_cache.h"
#include "core/parser.h"

namespace moxel_eval {

// ---- Words (eval.cpp) ----------------------------------------------------------------------------
constexpr size_t kSmallWord = 63;
__attribute__((always_inline)) inline size_t word_cap(size_t n) { return n < kSmallWord ? kSmallWord : n; }
char* word_alloc(size_t n);
char* word_copy(const char* s, size_t n);
void word_release(char* block, size_t cap);

struct LongText {
    char* text;
    size_t len;
    int refs;
};
extern std::vector<LongText*> g_long_texts;  // live copies
LongText* long_text_holding(const char* p, size_t n);
LongText* long_text_equal(const char* p, size_t n);
LongText* long_text_copy(const char* p, size_t n);
void long_text_release(LongText* t);

// The words of the command being built. v[n] is kept NULL for handlers that look for the end.
// blk keeps each word's own block: a handler may replace a word (freeing the one it replaces).
// Commands of a few words keep their arrays inside the record: no allocation per command.
constexpr int kInlineWords = 8;
// (No member initialisers: the inline blocks of a WordVec stay unwritten until used.)
struct WordBlock {
    char* p;
    size_t len;
    size_t cap;
    bool borrowed;     // p is a variable's own text or a long text's: never freed here
    char hole_char;    // a lent word's closing character, kept while hole stands in for it
    char* hole;        // a lent word of a long text: where its closing character was
    LongText* shared;  // p lies in this long text, held for the word
};
struct WordVec {
    char** v;
    WordBlock* blk;
    int n;
    int size;
    int lent;  // words with a hole or a held long text
    char* inline_v[kInlineWords + 1];
    WordBlock inline_blk[kInlineWords];
};

__attribute__((always_inline)) inline void words_init(WordVec* w) {
    w->v = w->inline_v;
    w->blk = w->inline_blk;
    w->n = 0;
    w->size = kInlineWords;
    w->lent = 0;
    w->v[0] = nullptr;
}

void words_grow(WordVec* w, int need);

inline void words_reserve(WordVec* w, int need) {
    if (need >= w->size) words_grow(w, need);
}

// text: a block of capacity cap holding n characters.
__attribute__((always_inline)) inline void words_push_owned(WordVec* w, char* text, size_t n, size_t cap) {
    words_reserve(w, w->n + 1);
    w->v[w->n] = text;
    w->blk[w->n] = WordBlock{text, n, cap, false, 0, nullptr, nullptr};
    ++w->n;
    w->v[w->n] = nullptr;
}

void words_push_copy(WordVec* w, const char* s, size_t n);

__attribute__((always_inline)) inline void words_push_borrowed(WordVec* w, const char* text, size_t n) {
    words_reserve(w, w->n + 1);
    w->v[w->n] = const_cast<char*>(text);
    w->blk[w->n] = WordBlock{w->v[w->n], n, 0, true, 0, nullptr, nullptr};
    ++w->n;
    w->v[w->n] = nullptr;
}

void words_push_lent(WordVec* w, char* text, size_t n, LongText* shared);
void word_own(WordVec* w, int i);
void words_own_all(WordVec* w);
bool words_join(moxelInterp* interp, WordVec* w, const char* piece, size_t n, bool piece_binary, bool* word_binary);
void words_clear(WordVec* w);
void words_free(WordVec* w);

__attribute__((always_inline)) inline int frame_level(moxelInterp* interp) {
    return interp->callframe ? interp->callframe->level : 0;
}

// ---- Dispatch (eval.cpp) ------------------------------------------------------------------------
bool is_decimal_word(const char* s);
extern WordVec* g_running_words;  // the words of the handler running now

struct BorrowRule {
    moxelCmdHandler handler;
    bool (*check)(int argc, char** argv);
};
constexpr int kMaxBorrowRules = 8;

// Values shorter than this are copied: the copy costs less than keeping track.
constexpr size_t kBorrowFrom = 128;
void remember_command(moxelInterp* interp, moxelPlanCmd* hint, moxelCmd* cmd);
bool dispatch(moxelInterp* interp, WordVec* w, int* code, moxelPlanCmd* hint = nullptr);

// ---- Tokens and words of a text (eval.cpp) -------------------------------------------------------
// Where the tokens come from: a cached parse, or the parser reading the text as it goes.
struct Source {
    moxelParsed* parsed;
    int index;
    moxelParser ps;
    const char* base;
    size_t len;
    const char* cmd_start = nullptr;  // first character of the command being worked on
    LongText* owner = nullptr;  // the long text being read, when it is one (words may be lent)
};

struct Tok {
    int type;
    const char* s;
    size_t n;
    const char* sub;
    int sub_n;
    bool has_sub;
    bool before_quote;
    moxelToken* cached;
};

inline Tok token_of(const Source* src, moxelToken* k) {
    Tok t;
    t.type = k->type;
    t.s = src->base + k->start;
    t.n = k->len;
    t.has_sub = k->has_subscript != 0;
    t.sub = src->base + k->sub_start;
    t.sub_n = static_cast<int>(k->sub_len);
    t.before_quote = k->before_quote != 0;
    t.cached = k;
    return t;
}

// Fast paths (plan_exec.cpp): a cached parsed text, its plan or lone bracket when it has one.
// hand_on: the caller hands the result on unread, so a result standing for a variable's value may
// stay standing when the evaluation ends; otherwise it becomes text.
int eval_span(moxelInterp* interp, const char* text, size_t len, uint16_t subst_only, bool hand_on = false);
int eval_parsed(moxelInterp* interp, moxelParsed* parsed, uint16_t subst_only, bool hand_on = false);
int depth_exceeded(moxelInterp* interp);

// A procedure body nests several evaluations per call (brackets, conditions, loop bodies), so each
// procedure level brings an allowance of its own: the 1000-frame procedure limit is reached first.
constexpr int EVALS_PER_PROC_LEVEL = 16;
__attribute__((always_inline)) inline bool depth_ok(moxelInterp* interp) {
    return g_eval_depth < MOXEL_MAX_EVAL_DEPTH + EVALS_PER_PROC_LEVEL * frame_level(interp);
}

char* var_piece(moxelInterp* interp, const Tok& t, const Source& src, int* code, size_t* len, size_t* cap,
                bool* binary);
bool lend_var_word(moxelInterp* interp, const Tok& t, const Source& src, WordVec* w);
bool run_bracket(moxelInterp* interp, const Tok& t, Source* src, int* code);
char* result_word(moxelInterp* interp, size_t n, size_t* cap);
char* cmd_piece(moxelInterp* interp, const Tok& t, Source* src, int* code, size_t* n);
// Reads the tokens of src and runs its commands (subst_only as for moxelEval).
int run(moxelInterp* interp, Source* src, uint16_t subst_only);
void note_error_line(const Source& src, int code);

}  // namespace moxel_eval
