// The interpreter object, its call frames and command table, the result, and a few small value
// routines that many command families share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/strings.h"

struct moxelInterp;
struct moxelVar;  // the variable store's record

// Completion codes: every handler and moxelEval return one.
enum : int {
    MOXEL_OK = 0,
    MOXEL_ERROR = 1,
    MOXEL_RETURN = 2,
    MOXEL_BREAK = 3,
    MOXEL_CONTINUE = 4,
    MOXEL_EXIT = 5,
    MOXEL_STOP = 6,
    MOXEL_GOTO = 7,
    MOXEL_DEFINED = 8,  // only from moxelRegisterCommand
};

// A command routine: argv[0] is the command word as written, argv[1..argc-1] the arguments.
// It leaves its result in the interpreter and returns a completion code.
typedef int (*moxelCmdHandler)(moxelInterp* interp, int argc, char** argv, void* privdata);

struct moxelCallFrame {
    int level;               // 0 for the root frame
    int argc;                // word count of the command running in this frame
    char** argv;             // its words (borrowed from the evaluator)
    moxelVar* vars;          // head of the frame's variable list
    moxelCallFrame* parent;  // NULL for the root frame
    char* proc_name;         // heap copy; NULL for the root frame ("root" in messages)
    void* var_index = nullptr;  // the variable store's name index of the frame (the store's own)
    // Which records the frame holds, for readers that remember what a name found: serial is
    // unique to the frame (0: remember nothing), gen moves whenever a record comes or goes.
    uint64_t var_serial = 0;
    uint32_t var_gen = 0;
    char proc_name_inline[32] = {};  // short names live here (proc_name points at it)
    bool proc_name_lent = false;     // proc_name is the caller's text, alive while the frame is
    // The store's list of frames that hold links (made by upvar and global), whose targets may go.
    moxelCallFrame* links_prev = nullptr;
    moxelCallFrame* links_next = nullptr;
    bool holds_links = false;
    // A compiled procedure's frame: the variable names its body uses are numbered (formals first,
    // see moxelVarLayout), and slot i points at the record name i finds in this frame, or is NULL
    // (not known: look the name up). The records stay on the frame's list; the store keeps the
    // slots right (a new record takes its name's slot, any removal clears them all).
    const struct moxelVarLayout* layout = nullptr;
    moxelVar* slots[8] = {};
};

// A serial for a new frame (never 0).
uint64_t moxelNewFrameSerial();

// Sets a frame's procedure name (a copy; NULL for none) and frees one it had.
void moxelSetFrameProcName(moxelCallFrame* frame, const char* name);
// The same for a name of n characters.
void moxelSetFrameProcNameN(moxelCallFrame* frame, const char* name, size_t n);
// The frame's procedure name is name itself, not a copy: the caller keeps it alive and unchanged
// while the frame is (a call's command word).
void moxelLendFrameProcName(moxelCallFrame* frame, const char* name);

struct moxelCmd {
    char* name;  // heap copy, owned by the record
    moxelCmdHandler handler;
    void* privdata;  // a procedure's record (owned by the table), else 0
    uint16_t flags;  // 1 procedure, 0 anything else
};

struct moxelInterp {
    int level;  // shown in some messages; always 0
    moxelCallFrame* callframe;
    moxelCmd* commands;  // sorted by name, byte order
    int command_count;
    uint16_t commands_sorted;  // lookups answer "not found" while 0
    char* result;              // heap string owned by the interpreter
    int result_len;
    // The usable size of result's block, known while result_room_of == result. Code that puts
    // a block of its own in place goes through moxelAdoptResult, which keeps this right.
    size_t result_room;
    const char* result_room_of;
    uint32_t command_counter;
    char* trace_text;
    uint16_t trace_on;
    char** trace_names;
    int trace_count;
    uint16_t watch_on;
    char** watch_names;
    int watch_count;
    int last_code;    // code of the latest bracketed substitution
    int result_type;  // 7 when the result is a dictionary
    moxelVar* result_var;      // non-NULL: the result is this variable's value (moxelResolveResult)
    uint16_t result_defer_ok;  // set by the evaluator around a command that may leave such a result
    // The root frame moxelInitInterp made (NULL: find it by walking up from callframe), so that
    // global names cost the same at any depth.
    moxelCallFrame* rootframe;
};

// moxelCmd.flags bit: the handler never reads the result and, on every path that sets none,
// changes and frees no variable (except through error reports), so it may leave its result
// standing for a variable's value.
enum : uint16_t { MOXEL_CMD_RESULT_SAFE = 2 };
// moxelCmd.flags bit: the handler never writes to, frees or replaces its words, so literal words
// may reach it as the evaluator's own kept texts instead of copies.
enum : uint16_t { MOXEL_CMD_WORDS_KEPT = 4 };

// Changes whenever any interpreter's command table changes (records added, removed or moved), so
// that a remembered table position can be trusted while it stands.
extern uint32_t g_command_epoch;

// The interpreter most recently initialised.
extern moxelInterp* _pglobal_interp;
// Last source line reached, for the exception report.
extern int g_current_line;

// What the interpreter needs from the variable store, procedures and the pager. The modules that
// own them fill these in at start-up; while one is NULL the interpreter does without it.
struct moxelInterpHooks {
    // Sets the global (root frame) script variable name to value.
    int (*set_global_var)(moxelInterp* interp, const char* name, const char* value);
    // Removes a standard variable even when constant; 1 when no such variable exists.
    int (*unset_system_var)(moxelInterp* interp, const char* name);
    // Frees the variable list of a frame (the frame record itself is the caller's).
    void (*free_frame_vars)(moxelInterp* interp, moxelCallFrame* frame);
    // Frees a procedure record held as a command's private data.
    void (*free_proc)(void* proc);
    // Pages lines with syntax colouring; words (may be NULL) are the highlight list.
    int (*page_lines)(char** lines, int count, int colour1, int colour2, intptr_t a, intptr_t b,
                      char** words, int word_count);
    // 1 when argument index of the command argv[0] is a secret (a password) that echoes must
    // show as "********".
    int (*is_secret_arg)(int argc, char** argv, int index);
    // 0 when no command that is_secret_arg can answer 1 for is named anywhere in the text, so
    // the text needs no masking (NULL: every text is masked word by word).
    int (*may_name_secret)(const char* text, size_t len);
};
extern moxelInterpHooks g_interp_hooks;

// ---- Lifecycle and result ----------------------------------------------------------------------
void moxelInitInterp(moxelInterp* interp);
int moxelFreeInterp(moxelInterp* interp);
// len < 1 takes the whole text. The result setters take texts of at most MOXEL_MAX_VALUE bytes:
// writers check the limit first (moxelCheckValueSize), and a longer text is a fatal fault.
int moxelSetResult(moxelInterp* interp, const char* text, int len);
// moxelSetResult(interp, "", 0), quick when the block is known and small.
inline void moxelClearResult(moxelInterp* interp) {
    char* r = interp->result;
    if (r && interp->result_room_of == r && interp->result_room <= 256) {
        r[0] = '\0';
        interp->result_len = 0;
        interp->result_var = nullptr;
        interp->result_type = 0;
        return;
    }
    moxelSetResult(interp, "", 0);
}
// moxelSetResult of n (at least 1) bytes holding no NUL, quick when the block is known and n is
// below 256. It writes over the current result: read what lies in it first.
inline void moxelSetShortResult(moxelInterp* interp, const char* text, size_t n) {
    char* r = interp->result;
    if (r && interp->result_room_of == r && n < interp->result_room && interp->result_room <= 256 && r != text) {
        for (size_t i = 0; i < n; ++i) r[i] = text[i];
        r[n] = '\0';
        interp->result_len = static_cast<int>(n);
        interp->result_var = nullptr;
        interp->result_type = 0;
        return;
    }
    moxelSetResult(interp, text, static_cast<int>(n));
}
// Copies n bytes to to from a buffer of at least 32 readable bytes that to does not overlap: a
// text of 8 to 31 bytes as two overlapping runs of whole words, no call.
inline void moxelCopyFromBuffer(char* to, const char* from, size_t n) {
    if (n >= 16 && n < 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else {
        std::memcpy(to, from, n);
    }
}
// moxelSetShortResult for a text of n bytes at the start of such a buffer (not the result's).
inline void moxelSetResultFromBuffer(moxelInterp* interp, const char* buf, size_t n) {
    char* r = interp->result;
    if (n >= 8 && n < 32 && r && interp->result_room_of == r && n < interp->result_room &&
        interp->result_room <= 256) {
        moxelCopyFromBuffer(r, buf, n);
        r[n] = '\0';
        interp->result_len = static_cast<int>(n);
        interp->result_var = nullptr;
        interp->result_type = 0;
        return;
    }
    if (n > 0 && n < 256) moxelSetShortResult(interp, buf, n);
    else moxelSetResult(interp, buf, static_cast<int>(n));
}
// The result takes over a heap block holding n bytes (terminated at n), without a copy.
void moxelAdoptResult(moxelInterp* interp, char* block, size_t n);
// The opposite: the caller gets the result's heap block (its text length in *n) and the result
// becomes the empty text. The result must be plain text (no result_var).
char* moxelTakeResult(moxelInterp* interp, size_t* n);

// ---- Value size limit ---------------------------------------------------------------------------
// MOXEL_MAX_VALUE and g_moxel_value_limit (lib/strings.h) bound every value a variable or the
// result holds; the library's string builders refuse past them too.
// True when a value of n bytes is allowed; otherwise reports "command: Value too long" and
// answers false. Writers call it before they allocate or change anything.
bool moxelCheckValueSize(moxelInterp* interp, size_t n, const char* command);
// The same for a value of a + b bytes (a sum that overflows is too long).
bool moxelCheckValueSum(moxelInterp* interp, size_t a, size_t b, const char* command);
// True when a text of have + add bytes stays within the limit; nothing is reported (builders test
// each piece before they add it, and report once with moxelCheckValueSize when one does not fit).
inline bool moxelValueFits(size_t have, size_t add) {
    size_t n = 0;
    return !__builtin_add_overflow(have, add, &n) && n <= g_moxel_value_limit && n <= MOXEL_MAX_VALUE;
}
// have + add, SIZE_MAX when the sum overflows: the length to report for a piece that did not fit.
inline size_t moxelValueSum(size_t have, size_t add) {
    size_t n = 0;
    return __builtin_add_overflow(have, add, &n) ? SIZE_MAX : n;
}
// The length of argv[start..argc-1] joined with one blank between, an empty word counting
// empty_len bytes; SIZE_MAX when that overflows. Joiners check it with moxelCheckValueSize first.
size_t moxelJoinedLength(char** argv, int argc, int start, size_t empty_len);
// Turns a result left standing for a variable's value into the text itself.
void moxelResolveResult(moxelInterp* interp);
moxelCallFrame* moxelGetCallFrame(moxelInterp* interp, int level);
const char* moxelProcName(moxelInterp* interp);

// ---- Command table ------------------------------------------------------------------------------
int moxelRegisterCommand(moxelInterp* interp, const char* name, moxelCmdHandler handler,
                         void* privdata, uint16_t flags);
int moxelFindCommand(moxelCmd* commands, int count, const char* name);  // 1-based index or 0
moxelCmd* moxelGetCommand(moxelInterp* interp, const char* name);
int moxelUnregisterCommand(moxelInterp* interp, const char* name);
int moxelUnregisterHandler(moxelInterp* interp, moxelCmdHandler handler);
const char* moxelHandlerName(moxelInterp* interp, moxelCmdHandler handler);
int moxelCountCommandsByPrivdata(moxelInterp* interp, void* privdata);
int moxelFreeCommands(moxelInterp* interp);
// ORs bit into the flags of the named command (when it exists).
void moxelSetCommandFlag(moxelInterp* interp, const char* name, uint16_t bit);

// ---- The handler kit -------------------------------------------------------------------------
// What every handler needs, once: the level and procedure name for messages (moxelProcName
// above), heap copies, the end of the program when memory runs out, integer results.
// A file never defines its own copy of these.
// The level of the current frame, as messages print it (0 without a frame).
inline int moxelFrameLevel(moxelInterp* interp) { return interp && interp->callframe ? interp->callframe->level : 0; }
// Ends the program cleanly ("FATAL: out of memory in <where>", at-exit routine, code 70).
[[noreturn]] __attribute__((cold)) void moxelOutOfMemory(const char* where);
// A heap copy of n bytes of text (terminated), or of the whole text (NULL copies as ""); never
// NULL (memory running out ends the program).
char* moxelCopyText(const char* text, size_t n);
char* moxelCopyText(const char* text);
// The decimal text of value into buf (at least 21 bytes), terminated; returns its length.
int moxelFormatInt(char* buf, int64_t value);
int moxelFormatUnsigned(char* buf, uint64_t value);
// The result as a signed decimal, or as n bytes of text (n may exceed what an int holds).
void moxelSetResultInt(moxelInterp* interp, int64_t value);
void moxelSetResultText(moxelInterp* interp, const char* text, size_t n);

// ---- Value routines -----------------------------------------------------------------------------
const char* moxelVarTypeName(int type);
int moxelParseInteger(moxelInterp* interp, const char* text, int64_t* out);
int moxelValueType(const char* text, char* out, int size);
int moxelIsArrayRef(const char* text);
// The words from start on, one blank apart (outer braces taken off the words themselves, a word
// with blanks braced). A new heap text; NULL when there is no word or the text would pass the
// value limit.
char* moxelJoinArgs(char** argv, int argc, int start);
// Highlight words for a procedure listing: every command name, then "#name" for each proc and
// sub the lines define, shortest first. Returns the count; *words gets the array.
int moxelListProcsWords(moxelInterp* interp, char** lines, int count, char*** words);
int moxelListProcs(moxelInterp* interp, char** lines, int count, intptr_t a, intptr_t b);
int moxelUnsetSystemVar(moxelInterp* interp, const char* name);
