// Parsed forms of script texts, built once per distinct text and shared by every evaluation of
// that text (loop and procedure bodies, bracketed commands), with their compiled forms (built by
// core/compile, run by the evaluator). Internal to the evaluator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vars.h"

struct moxelParsed;
struct moxelBracketMemo;

// A parse error stands in the token list as a token of this type at the failing position.
constexpr int PT_PARSE_ERROR = 100;

// Texts longer than this are parsed as they are read, not kept.
constexpr size_t MOXEL_PARSE_CACHE_MAX_TEXT = 16 * 1024;

// Enclosing texts whose bracket scans a text reads its brackets from: two suffice where quotes
// alternate with the levels, a third for good measure.
constexpr int MOXEL_PARSE_KNOWN_BRACKETS = 3;

struct moxelToken {
    uint8_t type;
    uint8_t has_subscript;
    uint8_t before_quote;  // PT_EXPAND: a double quote follows the marker
    uint8_t reserved;
    uint32_t start;        // offsets into the entry's text
    uint32_t len;
    uint32_t sub_start;
    uint32_t sub_len;
    moxelParsed* child;    // PT_CMD: the parsed form of its text once it ran (one reference)
};

struct moxelParsed {
    char* text;  // own copy, so the tokens stay valid whatever happens to the caller's text
    uint32_t len;
    uint64_t hash;
    moxelToken* tokens;  // ends with PT_EOF or PT_PARSE_ERROR
    int32_t count;
    int32_t refs;        // the cache's own while cached, each running evaluation, each parent
    bool cached;
    moxelParsed* lru_prev;
    moxelParsed* lru_next;
    moxelParsed* chain;  // next in the hash bucket
    // The text is the one command "expr {...}": the braced text, terminated (own copy); else NULL.
    char* braced_expr;
    void* braced_program;  // its compiled form once it ran (the expression module's; released with the entry)
    // The text is one bracketed command and nothing else: the index of its token; else -1.
    int32_t lone_bracket;
    struct moxelPlan* plan;  // the compiled form's commands (compile.h); NULL: none
    struct moxelVarSite* var_sites;  // by token: what a variable token found last (NULL until one ran)
    // Nested brackets matched by this text's own scans (kept for the bracketed commands' texts,
    // which then need no scan of their own; NULL when none), and those matched by the scans of the
    // nearest enclosing texts, each with the offset of this text in that one.
    moxelBracketMemo* brackets;
    moxelBracketMemo* known_brackets[MOXEL_PARSE_KNOWN_BRACKETS];
    uint32_t known_shift[MOXEL_PARSE_KNOWN_BRACKETS];
};

// The remembered lookup of a variable token (allocated on first use).
struct moxelVarSite* moxelParsedVarSites(moxelParsed* parsed);
inline struct moxelVarSite* moxelParsedVarSite(moxelParsed* parsed, const moxelToken* token) {
    return (parsed->var_sites ? parsed->var_sites : moxelParsedVarSites(parsed)) + (token - parsed->tokens);
}

// The parsed form of the first len bytes of text (len <= MOXEL_PARSE_CACHE_MAX_TEXT, no NUL
// among them), with one reference for the caller. NULL when len is too large.
moxelParsed* moxelParseAcquire(const char* text, size_t len);
void moxelParseFree(moxelParsed* parsed);
inline void moxelParseRelease(moxelParsed* parsed) {
    if (parsed && --parsed->refs == 0) moxelParseFree(parsed);
}
// The parsed form of a PT_CMD token's text, kept on the token for the next run. NULL when the
// text is too long to keep (the caller evaluates the span directly).
moxelParsed* moxelParseChild(moxelParsed* parent, moxelToken* token);
