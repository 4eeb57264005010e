// Branching and looping: if, switch, on, while, do, for, loop, floop, foreach, lmap, and the
// break/continue words that end a loop pass through their completion codes.
//
// Conditions run as scripts (the result judged) unless the `expression` option is on
// (g_flow_via_eval 0); then they go to the expression engine unsubstituted, which substitutes
// them itself once.
#pragma once

#include <cstdint>

#include "core/interp.h"
#include "lib/numbers.h"

// The truth of a condition's text: its leading decimal part is not 0. The one rule of if, the
// loops and the inline if.
inline bool moxelNumericTrue(const char* text) {
    if (!text) return false;
    // Conditions answer "0" or "1" nearly always: those need no number reader.
    if ((text[0] == '0' || text[0] == '1') && text[1] == '\0') return text[0] == '1';
    return atof_text(text) != 0.0;
}

// 1 when text is empty or made only of "0", ".", "+" and "-" (a false condition), else 0.
// NULL is not a zero text (0).
int moxelIsZeroText(const char* text);

// Splits the case list of switch: white space separates items; "{...}" groups (braces removed,
// nesting kept), "\"...\"" groups up to a quote not preceded by a backslash (quotes removed),
// "[...]" groups (brackets kept). An empty brace group is the item "{}" with keep_empty, else no
// item. *out (NULL on entry) gets a string array freed with free_string_array; returns the count.
int moxelSplitSwitchCases(const char* text, char*** out, uint16_t keep_empty);

// ---- Commands ------------------------------------------------------------------------------------
int moxelCommandIf(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSwitch(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandOn(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWhile(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDo(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFor(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLoop(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFLoop(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandForeach(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLMap(moxelInterp* interp, int argc, char** argv, void* privdata);
// break and continue.
int moxelCommandBreak(moxelInterp* interp, int argc, char** argv, void* privdata);

// The same commands run by the evaluator with the parsed forms of their literal script words at
// hand (compile.h); scripts may be NULL.
struct moxelScriptWords;
int moxelRunIf(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts);
int moxelRunWhile(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts);
// The same for at most passes passes: when the loop has not ended by then, *paused is set and it
// stops before its next condition, for moxelRunWhile to go on from there.
int moxelRunWhilePasses(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts, int passes,
                        bool* paused);
int moxelRunFor(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts);
int moxelRunForeach(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts);
