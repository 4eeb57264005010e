// Error reporting: the central reporter, ::errorCode / ::errorMsg upkeep, the exception report,
// the wrong-argument-count answer, and two console helpers of the core.
#pragma once

#include <cstdint>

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
