// Compiled forms of cached texts, built once per text and kept with it by the parse cache; the
// evaluator runs them.
//
// A text's plan is its commands and words worked out once: each word's tokens, the literal words
// ready as terminated texts. A command whose first word names one of the built-ins the evaluator
// runs inline (if, while, for, foreach, return, set, incr, expr) also keeps, once it ran, the
// parsed forms of its literal script words (bodies and conditions), so that the tree of a
// procedure body (commands, their nested scripts, bracketed commands, compiled expressions) is
// walked without looking any text up again. Such a command runs inline only while its first word
// still finds that built-in and no trace, single step or stack trace is on; otherwise it takes
// the general path, with the same words, counts, codes and results.
//
// Procedures number the variable names of their bodies (formals first): a frame of a compiled
// procedure holds a slot per name pointing at its record (see vars.h, moxelVarLayout).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interp.h"
#include "core/options.h"

struct moxelParsed;


// The built-ins a planned command may run inline.
enum : uint8_t {
    MOXEL_INLINE_NONE = 0,
    MOXEL_INLINE_IF,
    MOXEL_INLINE_WHILE,
    MOXEL_INLINE_FOR,
    MOXEL_INLINE_FOREACH,
    MOXEL_INLINE_RETURN,
    MOXEL_INLINE_SET,
    MOXEL_INLINE_INCR,
    MOXEL_INLINE_EXPR,
    MOXEL_INLINE_KINDS
};

// What a word is, for the commands that run without words made for them.
enum : uint8_t {
    MOXEL_WORD_OTHER = 0,  // anything else: made as a word
    MOXEL_WORD_LITERAL,    // one plain or braced piece
    MOXEL_WORD_VAR,        // "$name" alone (a plain name, no subscript)
    MOXEL_WORD_CMD,        // "[...]" alone, not empty, not starting with a digit
    MOXEL_WORD_ELEMENT,    // "name($key)": a plain array name and a plain variable as the subscript
};

struct moxelPlanWord {
    uint32_t first;  // token index
    uint32_t count;  // tokens in the word
    bool literal;    // one plain or braced piece: the word is the token's text
    // A literal word (or a "$name" word's name): offset of its terminated text in the plan's
    // literals; an element word: its array name, then the subscript variable's name.
    uint32_t text;
    uint8_t form;    // MOXEL_WORD_*
    uint32_t len;    // the first token's length (a literal word's, a "$name" word's name)
};

struct moxelPlanCmd {
    uint32_t first_word;  // index into the plan's words
    uint32_t word_count;
    uint32_t start;  // offset of the command's first character in the text
    // The command the first word named at the last run, while the command table is unchanged.
    const void* looked_up_in;
    uint32_t looked_up_epoch;
    int32_t looked_up_index;
    const void* borrow_rule;  // the evaluator's note on that command's words
    bool words_kept;          // that command leaves its words alone (MOXEL_CMD_WORDS_KEPT)
    uint8_t inline_kind;      // MOXEL_INLINE_*: what the literal first word names when it is the built-in
    bool plain_first;         // the literal first word starts with neither "::" nor a number's first character
    bool inline_found;        // the record found at the last lookup has that built-in's handler
    // set NAME VALUE, return ?VALUE?, incr NAME ?STEP? and if COND BODY ?else BODY? in the forms
    // the evaluator runs without making words: a plain literal name, a value that is a literal,
    // "$name" or one bracket, a literal decimal step; literal words for if.
    bool wordless;
    // The literal words as a word vector (for the frame while an inline command runs), made at
    // first use; NULL until then.
    char** argv;
    // By word: the parsed forms of literal words run as scripts by an inline command, taken at
    // first use (one reference each); NULL until then.
    moxelParsed** scripts;
};

// The plan of a parsed text (NULL for texts with a {*} or a parse error: the evaluator reads
// their tokens).
struct moxelPlan {
    moxelPlanCmd* cmds;
    int32_t count;
    int32_t widest;  // the most words of a command, kept by the plan's first run (0: not yet)
    moxelPlanWord* words;
    int32_t word_total;
    char* literals;  // the literal words' texts, each terminated
    size_t literals_len;
};

moxelPlan* moxelCompilePlan(const moxelParsed* parsed);
void moxelFreePlan(moxelPlan* plan);
// Bytes the plan holds, for the parse cache's budget.
size_t moxelPlanBytes(const moxelParsed* parsed);

// The built-in handler an inline kind stands for (NULL until a registration table names it).
moxelCmdHandler moxelInlineHandler(uint8_t kind);
// Notes the word and handler of an inline kind (moxelRegisterBuiltins, from the table's rows).
void moxelSetInlineWord(uint8_t kind, const char* word, moxelCmdHandler handler);

// The literal words of a command whose words are all literal, as a terminated word vector kept
// with the plan (made at first use).
char** moxelPlanArgv(moxelPlan* plan, moxelPlanCmd* cmd);

// The parsed form of literal word k of a planned command, to run it as a script: taken at first
// use and kept with the plan. NULL when word k is not literal, is empty or too long to keep (run
// its text).
moxelParsed* moxelPlanScriptTake(moxelPlan* plan, moxelPlanCmd* cmd, uint32_t k);
inline moxelParsed* moxelPlanScript(moxelPlan* plan, moxelPlanCmd* cmd, uint32_t k) {
    if (cmd->scripts && k < cmd->word_count && cmd->scripts[k]) return cmd->scripts[k];
    return moxelPlanScriptTake(plan, cmd, k);
}

// The parsed forms of a command's literal script words, handed to the commands that run them
// (if, while, for, foreach): get(ctx, k) is word k's parsed form or NULL (run the text).
struct moxelScriptWords {
    moxelParsed* (*get)(void* ctx, int k);
    void* ctx;
    moxelParsed* at(int k) const { return get ? get(ctx, k) : nullptr; }
};
