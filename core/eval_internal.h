// The evaluator's own pieces, shared by the general path (eval.cpp) and the fast paths beside it
// (plan_exec.cpp): word vectors, long texts, token sources, and the routines both call. Nothing
// else includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/block_recycling.h"
#include "core/compile.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/parse_cache.h"
#include "core/parser.h"

namespace moxel_eval {

// ---- Words (eval.cpp) ----------------------------------------------------------------------------
constexpr size_t kSmallWord = 63;
__attribute__((always_inline)) inline size_t word_cap(size_t n) { return n < kSmallWord ? kSmallWord : n; }
// Word texts come and go with every command: short ones are recycled here instead of going back
// to malloc. A block of capacity cap holds cap characters and the terminator; pooled blocks hold
// at least kSmallWord.
constexpr int kPoolBlocks = 256;
struct WordPool {
    char* blocks[kPoolBlocks];
    int n = 0;
    ~WordPool() {
        while (n > 0) std::free(blocks[--n]);
    }
};
extern thread_local WordPool g_word_pool;

// A block for n characters; its capacity is word_cap(n).
inline char* word_alloc(size_t n) {
    if (n < kSmallWord) {
        WordPool& pool = g_word_pool;
        if (pool.n > 0) return pool.blocks[--pool.n];
        n = kSmallWord;
    }
    char* block = static_cast<char*>(std::malloc(n + 1));
    if (!block) moxelOutOfMemory("the evaluator");
    return block;
}

inline char* word_copy(const char* s, size_t n) {
    char* out = word_alloc(n);
    // Most words are a few characters: two overlapping moves instead of a call.
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, s, 8);
        std::memcpy(&tail, s + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
    } else if (n > 16) {
        std::memcpy(out, s, n);
    } else {
        // Short words (numbers, mostly) often copy a result written just before, byte by byte:
        // a wider read of those bytes would wait until they reach memory, byte reads do not.
        for (size_t i = 0; i < n; ++i) out[i] = s[i];
    }
    out[n] = '\0';
    return out;
}

// Gives back a block of capacity cap (any malloc block holding cap + 1 bytes).
inline void word_release(char* block, size_t cap) {
    WordPool& pool = g_word_pool;
    if (MOXEL_RECYCLE_BLOCKS && block && cap >= kSmallWord && cap < 2 * (kSmallWord + 1) && pool.n < kPoolBlocks) {
        pool.blocks[pool.n++] = block;
        return;
    }
    std::free(block);
}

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
// Each nesting level of a script holds a word vector on the C stack: a block is kept small.
enum : uint8_t {
    WORD_OWNED,     // p is the word's own block of capacity cap
    WORD_BORROWED,  // p is a text the word does not own: never freed here
    WORD_OF_VAR,    // borrowed: p is the value of the variable from (moxelWordSource)
    WORD_LENT,      // borrowed: p lies in the long text shared, held for the word
};
struct WordBlock {
    char* p;
    size_t len;
    union {
        size_t cap;        // WORD_OWNED
        moxelVar* from;    // WORD_OF_VAR
        LongText* shared;  // WORD_LENT (may be NULL)
    };
    uint8_t kind;
    bool hole;       // a lent word: the character after it (hole_char) is a NUL until it is given back
    char hole_char;
    bool borrowed() const { return kind != WORD_OWNED; }
};
// The arrays a vector starts with belong to its caller (home): they are never freed here.
struct WordVec {
    char** v;
    WordBlock* blk;
    int n;
    int size;
    int lent;  // words with a hole or a held long text
    char** home;
};
// A word vector with room for kInlineWords words of its own.
struct LocalWords : WordVec {
    char* inline_v[kInlineWords + 1];
    WordBlock inline_blk[kInlineWords];
};

// v holds size + 1 pointers, blk size blocks (size >= 1).
__attribute__((always_inline)) inline void words_init(WordVec* w, char** v, WordBlock* blk, int size) {
    w->v = w->home = v;
    w->blk = blk;
    w->n = 0;
    w->size = size;
    w->lent = 0;
    w->v[0] = nullptr;
}
__attribute__((always_inline)) inline void words_init(LocalWords* w) {
    words_init(w, w->inline_v, w->inline_blk, kInlineWords);
}

void words_grow(WordVec* w, int need);

// Room for need words (v holds one more, for the NULL after the last).
inline void words_reserve(WordVec* w, int need) {
    if (need > w->size) words_grow(w, need);
}

// text: a block of capacity cap holding n characters.
__attribute__((always_inline)) inline void words_push_owned(WordVec* w, char* text, size_t n, size_t cap) {
    words_reserve(w, w->n + 1);
    w->v[w->n] = text;
    WordBlock& b = w->blk[w->n];
    b.p = text;
    b.len = n;
    b.cap = cap;
    b.kind = WORD_OWNED;
    b.hole = false;
    ++w->n;
    w->v[w->n] = nullptr;
}

void words_push_copy(WordVec* w, const char* s, size_t n);

__attribute__((always_inline)) inline void words_push_borrowed(WordVec* w, const char* text, size_t n) {
    words_reserve(w, w->n + 1);
    w->v[w->n] = const_cast<char*>(text);
    WordBlock& b = w->blk[w->n];
    b.p = w->v[w->n];
    b.len = n;
    b.cap = 0;
    b.kind = WORD_BORROWED;
    b.hole = false;
    ++w->n;
    w->v[w->n] = nullptr;
}

// A variable's value as a word, uncopied (for a handler with a borrow rule).
void words_push_var(WordVec* w, moxelVar* var, size_t n);
// A dictionary variable's kept text as a word, uncopied (for a rule that takes dictionaries):
// false, nothing pushed, when the text is short (a copy costs less).
bool words_push_dict(WordVec* w, moxelVar* var);
void words_push_lent(WordVec* w, char* text, size_t n, LongText* shared);
void word_own(WordVec* w, int i);
void words_own_all(WordVec* w);
bool words_join(moxelInterp* interp, WordVec* w, const char* piece, size_t n, bool piece_binary, bool* word_binary);
void words_clear(WordVec* w);

inline bool words_inline(const WordVec* w) { return w->v == w->home; }

// The end of a word vector: its words and any grown arrays go (it is not used again).
inline void words_free(WordVec* w) {
    if (w->n) words_clear(w);
    if (!words_inline(w)) {
        std::free(w->v);
        std::free(w->blk);
    }
}

// The sites of a "$name($key)" token: its own for the array, and for the key's variable the one of
// the token behind it, which no reader uses unless that token is a variable itself (then none).
inline void element_sites(moxelParsed* parsed, moxelToken* token, moxelVarSite** array, moxelVarSite** key) {
    *array = moxelParsedVarSite(parsed, token);
    *key = token + 1 < parsed->tokens + parsed->count && token[1].type != PT_VAR ? *array + 1 : nullptr;
}

// ---- Dispatch (eval.cpp) ------------------------------------------------------------------------
bool is_decimal_word(const char* s);
extern WordVec* g_running_words;  // the words of the handler running now

struct BorrowRule {
    moxelCmdHandler handler;
    bool (*check)(int argc, char** argv);
    bool dictionaries;  // a dictionary variable's kept text is lent too (moxelDictVarText)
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
    moxelParser* ps;  // reads the text when there is no cached parse (its own frame holds it)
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
// A procedure body that ends in "return [cmd ...]" (a procedure recursing) stops before that
// command; its caller runs the bracket (as run_bracket would) once the body's evaluation frame
// is gone, then the return, then what the body's evaluation does when it ends (the body stays
// held and counted in the depth meanwhile). Each level of such a recursion holds one evaluation
// frame less.
struct TailReturn {
    moxelPlanCmd* cmd = nullptr;
    moxelParsed* child = nullptr;  // the bracket's parsed text; NULL: none met
    int index = 0;                 // the command's place in the plan
    const char* cmd_start = nullptr;
};
int eval_parsed(moxelInterp* interp, moxelParsed* parsed, uint16_t subst_only, bool hand_on = false,
                TailReturn* tail = nullptr);
int depth_exceeded(moxelInterp* interp);

// A procedure body nests several evaluations per call (brackets, conditions, loop bodies), so each
// procedure level brings an allowance of its own: the 1000-frame procedure limit is reached first.
constexpr int EVALS_PER_PROC_LEVEL = 16;
__attribute__((always_inline)) inline bool depth_ok(moxelInterp* interp) {
    return g_eval_depth < MOXEL_MAX_EVAL_DEPTH + EVALS_PER_PROC_LEVEL * moxelFrameLevel(interp);
}

char* var_piece(moxelInterp* interp, const Tok& t, const Source& src, int* code, size_t* len, size_t* cap,
                bool* binary);
bool lend_var_word(moxelInterp* interp, const Tok& t, const Source& src, WordVec* w);
// A piece that reads an ordinary variable by its plain name: reading it runs nothing and changes
// nothing, so the words lent before it stand.
bool plain_var_piece(moxelInterp* interp, const Tok& t, const Source& src);
// The bracket's text is the n bytes at s; cached is its token in src's parse, or NULL.
bool run_bracket_text(moxelInterp* interp, const char* s, size_t n, moxelToken* cached, Source* src, int* code);
inline bool run_bracket(moxelInterp* interp, const Tok& t, Source* src, int* code) {
    return run_bracket_text(interp, t.s, t.n, t.cached, src, code);
}
// A bracket "[expr {...}]" of integers and variables holding them, run as run_bracket would run
// it: it runs no code, so nothing can change a variable on the way and words borrowed before it
// need no copy. False, with nothing changed, when the bracket is not such a one now.
bool integer_bracket(moxelInterp* interp, const Tok& t, Source* src);
// The bytes of the result a bracket's word holds, given the result's strlen: a binary result (a
// NUL before the length its setter kept) comes whole, as a binary variable's value does.
inline size_t result_word_length(const moxelInterp* interp, size_t text_len) {
    return interp->result_len > 0 && text_len < static_cast<size_t>(interp->result_len)
               ? static_cast<size_t>(interp->result_len)
               : text_len;
}
// A bracket's result (n bytes) as a word block of capacity *cap. A long result gives its own
// block: the value is not held twice while the command it is a word of runs. (A dictionary
// result stays, for set to compare its word with.)
constexpr size_t kTakeResultFrom = 1 << 16;
char* result_word(moxelInterp* interp, size_t n, size_t* cap);
char* cmd_piece(moxelInterp* interp, const Tok& t, Source* src, int* code, size_t* n);
// The result of the bracket that just ran, as a piece of n bytes (what cmd_piece gives).
char* bracket_result_piece(moxelInterp* interp, size_t* n);
// Reads the tokens of src and runs its commands (subst_only as for moxelEval).
int run(moxelInterp* interp, Source* src, uint16_t subst_only);
void note_error_line(moxelInterp* interp, const Source& src, int code);

}  // namespace moxel_eval
