// Error reporting: the central reporter, ::errorCode / ::errorMsg upkeep, the exception report,
// the wrong-argument-count answer, and two console helpers of the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/interp.h"
#include "core/options.h"

class Stack;

// Process-wide switches read by the reporter, defined in core/errors.cpp (the evaluator's
// g_single_step and g_call_trace included, so that they exist once); the options are in
// core/options.h.
extern uint16_t g_debug;         // 1: print them even when g_verbose is off
extern int g_try_quiet;          // try -quiet: the next report is silent, then cleared
extern int g_on_error_active;    // 1 while on_error runs; reports are dropped
extern int g_single_step;        // single-step prompt before every command
extern Stack g_call_trace;       // one line per running command (strings, capacity 100)

extern const char* const moxelErrorCodeTable[8];

// The latest error message that reached the console, so that a program ending on an error can
// tell whether its user has seen the message already. printed counts the messages shown.
struct moxelReportRecord {
    uint32_t printed;
    bool line_ended;  // the message ended its line
    char text[1024];
};
extern moxelReportRecord g_last_report;

// The script text with every secret (a password of encrypt, http, ...) that a command inside it
// takes shown as "********": in the text's own commands and in those of its braced words and
// brackets, at any nesting. For every line that shows a command or a script.
std::string moxelMaskSecrets(const char* text, size_t len);
// 1 when word (of n bytes) stands in the text where a command's first word can: after the start,
// a blank, a line end, ";", "[", "{" or a quote, and before the end or one of those closers. The
// secret hooks use it to tell that a text needs no masking.
int moxelTextMayCommand(const char* text, size_t len, const char* word, size_t n, bool ignore_case);
// Word i of a command as a line showing the command shows it: a secret of the command itself as
// "********", any other word (word 0 aside) with the secrets of the scripts inside it masked.
// Only the first limit bytes of the word are looked at and returned (0: all of it).
std::string moxelShownWord(int argc, char** argv, int i, size_t limit = 0);
// The text from..to with its secrets masked, the commands read from the start of from's line
// (base at the earliest), so that a cut inside a command still masks it. For the context an error
// quotes.
std::string moxelMaskedPiece(const char* base, const char* from, const char* to);

// The way the last uncaught error took, innermost first: one step per evaluation it left, with
// the text of the command that failed there (first line, secrets masked), the procedure ("root"
// at the top) and the line within that evaluation's text. A program that ends on an error shows
// it; message is ::errorMsg as the error set it, empty for an error that set none.
struct moxelErrorStep {
    char text[104];   // empty until moxelMaskErrorChain masks raw into it
    char raw[105];    // the command's first line, its first bytes as written (never shown)
    char proc[64];
    char file[128];   // the sourced file (as source was given it) when this is its own text
    char head[128];   // the evaluation's text, its first bytes: where it stands in the script
    size_t size;      // the evaluation's text, its length
    size_t offset;    // from the evaluation's text to the command
    int line;
};
struct moxelErrorChain {
    int count;               // steps kept (the outermost replaces the last one when full)
    uint32_t counter;        // command counter when the last step was noted
    uint32_t message_serial; // g_error_message_serial the chain's message was taken at
    char message[1024];
    moxelErrorStep step[16];
};
extern moxelErrorChain g_error_chain;
// Bumped whenever an error sets ::errorMsg (the reporter, error, the wrong-argument answer).
extern uint32_t g_error_message_serial;
// Notes that the evaluation of base (size bytes) is left with an error at the command starting
// at, line lines into it. A step noted after other commands ran starts a new chain.
void moxelNoteErrorStep(moxelInterp* interp, const char* base, size_t size, const char* at, int line);
// Fills in the shown text of every step: the raw head with its secrets masked, trailing blanks
// taken off and cut to about a hundred bytes. A reader of the chain calls it first; the masking
// waits until then because a runaway nesting notes thousands of steps into the same last slot.
void moxelMaskErrorChain(moxelErrorChain* chain);
// The file source is running, and the evaluation depth of its own text: a step of that
// evaluation names the file. source sets and restores them.
extern const char* g_error_source_file;
extern int g_error_source_depth;

// Returns 1 when the report went its normal way (printed, or silenced by try -quiet), 0 when it
// was dropped (on_error running) or handed to on_error.
int moxelReportError(moxelInterp* interp, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int moxelCallOnError(moxelInterp* interp);
void moxelSetErrorCode(moxelInterp* interp, int code, const char* context);
const char* moxelCodeName(moxelInterp* interp, int code);
void moxelExceptionReport(const char* routine_name, const char* extra);
int moxelWrongArgs(moxelInterp* interp, int argc, char** argv);
int moxelPrintVisible(char replacement, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void moxelSetConsoleTitle(const char* script_name);
// The title text moxelSetConsoleTitle sets (bounded copy into out of size bytes).
void moxelFormatConsoleTitle(const char* script_name, char* out, int size);
