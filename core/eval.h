// The evaluator: runs script texts (moxelEval), substitutes texts (moxelSubst), and the commands
// subst and expand. Around each dispatch it serves tracing, the stack trace and single-stepping.
#pragma once

#include <cstdint>

#include "core/interp.h"
#include "core/options.h"
#include "core/parser.h"

// ---- Process-wide switches read by the evaluator ---------------------------------------------------
extern uint16_t g_trace_to_log;      // trace lines go to the trace log instead of the console
extern const char* g_trace_log_name; // "trace.log"
extern int g_handler_depth;          // handler calls in progress
extern int g_expand_seen_line;       // line of the last {*} the preprocessor saw; 0 none
extern int g_eval_depth;             // moxelEval calls in progress

// Nested evaluations allowed on top of the current procedure level (procedures have a limit of
// their own); the error is clean, never a stack overflow.
constexpr int MOXEL_MAX_EVAL_DEPTH = 1000;

// What the evaluator needs from the variable store, the list readers, the escape decoder, the
// exec command and the trace log. The modules that own them replace these at start-up; the
// defaults know no variables, split lists at blanks with braces and quotes grouping, decode the
// common C escapes, and have no exec handler or trace log.
struct moxelEvalHooks {
    // $name (a leading "::" names a global): 0 with a new heap copy of the value in *value,
    // 1 no such variable, 2 failed (already reported).
    int (*var_value)(moxelInterp* interp, const char* name, char** value);
    // The indirect forms $$name and ${name}: a new heap text, or NULL when nothing resolves.
    char* (*var_indirect)(moxelInterp* interp, const char* text);
    // An array element: 1 found with the element's own text (borrowed) in *value, 0 not.
    int (*array_element)(moxelInterp* interp, const char* array_name, const char* subscript,
                         char** value, uint16_t nocase);
    // Splits a list text: the element count; unless count_only, *out (NULL on entry) gets the
    // element vector, freed with free_string_array.
    int (*split_list)(const char* text, char*** out, uint16_t count_only);
    // Decodes backslash escapes in place.
    void (*unescape)(char* text);
    // Runs an unknown command word as a program (autoexec); NULL: none.
    moxelCmdHandler exec_handler;
    // Appends one line to the trace log; NULL: no log.
    void (*trace_log_line)(const char* file_name, char** items, int count);
};
extern moxelEvalHooks g_eval_hooks;

// ---- Evaluation ----------------------------------------------------------------------------------
// subst_only 0 runs the script; 1 substitutes the first command's words and leaves them joined as
// the result.
int moxelEval(moxelInterp* interp, const char* script, uint16_t subst_only);
// The 1-based line, within the outermost evaluation's text, of the command from which the latest
// error left that evaluation; 0 before any.
int moxelErrorLine();
// moxelEval of a script whose result the caller hands on unread (a loop body, the branch taken by
// if, a procedure body): a result standing for a variable's value (interp->result_var, left by
// lappend) may still stand when it ends, so that appending to a long list in a loop copies
// nothing. The caller then either runs another evaluation, or returns the code at once through
// moxelHandOnResult.
int moxelEvalHandOn(moxelInterp* interp, const char* script);
// True while the evaluator itself runs the handler that got these words: it turns a result
// standing for a variable into text before anyone reads it. A handler called directly by other
// code (a plug-in, lmap calling apply) must leave text.
bool moxelCalledByEvaluator(char** argv);
// The end of a handler that may leave a result standing for a variable's value.
inline int moxelHandOnResult(moxelInterp* interp, char** argv, int code) {
    if (interp->result_var && !moxelCalledByEvaluator(argv)) moxelResolveResult(interp);
    return code;
}
// A command's words lent to the frame it runs in (the frame's argc and argv, which info and the
// reports read) for the guard's lifetime. The frame's own words go back at the end, if that frame
// is still there (a handler may have left it).
class moxelFrameWords {
public:
    explicit moxelFrameWords(moxelInterp* interp)
        : interp_(interp), frame_(interp->callframe), argc_(frame_ ? frame_->argc : 0),
          argv_(frame_ ? frame_->argv : nullptr) {}
    moxelFrameWords(moxelInterp* interp, int argc, char** argv) : moxelFrameWords(interp) { lend(argc, argv); }
    ~moxelFrameWords() {
        if (frame_ && frame_ == interp_->callframe) {
            frame_->argc = argc_;
            frame_->argv = argv_;
        } else if (frame_) {
            restore_below();
        }
    }
    moxelFrameWords(const moxelFrameWords&) = delete;
    moxelFrameWords& operator=(const moxelFrameWords&) = delete;
    void lend(int argc, char** argv) {
        if (!frame_) return;
        frame_->argc = argc;
        frame_->argv = argv;
    }

private:
    void restore_below();  // the frame is not the current one: is it still there?
    moxelInterp* interp_;
    moxelCallFrame* frame_;
    int argc_;
    char** argv_;
};

// A new heap text owned by the caller, or NULL after a reported failure.
char* moxelSubst(moxelInterp* interp, const char* text, int do_variables, int do_commands,
                 int do_backslashes);
// The same; *code gets the completion code that stopped a failed substitution (1 for a missing
// variable), MOXEL_OK otherwise.
char* moxelSubstCore(moxelInterp* interp, const char* text, int do_variables, int do_commands,
                     int do_backslashes, int* code);
// Joins words into *out (nothing is done when *out is already set): one word as it is, more with
// one blank between, an empty word as "{}", a word holding a blank in braces.
char* moxelJoinWords(char** out, int argc, char** argv);
// The element named by array_name and the parser's subscript: 0 with a heap copy in *value, 1
// after a reported error.
int moxelEvalArrayRef(moxelInterp* interp, moxelParser* parser, const char* array_name, char** value);

// ---- Commands ------------------------------------------------------------------------------------
// A word that is one variable's value may reach this handler as the variable's own text instead
// of a copy, on the calls for which check(argc, argv) answers true: those must not write to,
// free or replace their words or run a script, and change a variable only after taking as their
// own (moxelOwnWord) any word that the change could free.
void moxelAllowBorrowedWords(moxelCmdHandler handler, bool (*check)(int argc, char** argv));
// The same, and $name of a dictionary variable reaches the handler as the record's kept text
// (moxelDictVarText), so that it may read the table behind it (moxelDictWordTable).
void moxelAllowDictionaryWords(moxelCmdHandler handler, bool (*check)(int argc, char** argv));
// The variable whose own text word i of the running command is (see above); NULL for a word of
// the handler's own.
moxelVar* moxelWordSource(char** argv, int i);
// Word i becomes a copy of its own (argv[i] changes), freed with the words.
void moxelOwnWord(char** argv, int i);
// The length of word i when argv is the word vector of the command being run and the word is
// still the evaluator's block (for handlers that leave their words unchanged); SIZE_MAX when that
// is not known (measure it).
size_t moxelWordLength(char** argv, int i);

// A script that one command runs again and again (a loop's body or condition): looked up in the
// parse cache once for the whole loop. run() is moxelEval of the text.
class moxelHeldScript {
public:
    explicit moxelHeldScript(const char* text);
    // The same when the text's parsed form is at hand already (parsed may be NULL: looked up).
    moxelHeldScript(const char* text, struct moxelParsed* parsed);
    ~moxelHeldScript();
    moxelHeldScript(const moxelHeldScript&) = delete;
    moxelHeldScript& operator=(const moxelHeldScript&) = delete;
    // hand_on as for moxelEvalHandOn.
    int run(moxelInterp* interp, bool hand_on = false);
    const char* text() const { return text_; }

private:
    const char* text_;
    struct moxelParsed* parsed_;
    int nul_line_;  // the text is a word holding a NUL byte in this line (refused)
};

// moxelEval of a cached parsed text (see parse_cache.h), without looking it up again.
int moxelEvalParsed(moxelInterp* interp, struct moxelParsed* parsed, bool hand_on = false);
// A procedure's body, as moxelEvalParsed(interp, body, true) runs it; a closing "return [...]"
// runs its bracket without the body's evaluation on the C stack.
int moxelEvalProcBody(moxelInterp* interp, struct moxelParsed* body);

int moxelCommandSubst(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandExpand(moxelInterp* interp, int argc, char** argv, void* privdata);

// ---- Parse cache ---------------------------------------------------------------------------------
// Parsed forms of script texts, kept by content and reused; bounded, least recently used first out.
struct moxelParseCacheStats {
    uint64_t lookups;
    uint64_t hits;
    int entries;
    int64_t bytes;
};
void moxelParseCacheStatsGet(moxelParseCacheStats* stats);
// Drops every entry not in use (tests, teardown).
void moxelParseCacheClear();
