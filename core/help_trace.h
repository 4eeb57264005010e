// The help reader (topics of the help file moxel.man) and the trace-log writer (trace.log).
#pragma once

#include <cstdint>

#include "core/interp.h"

// find_mode 0: shows the topic; 1 when found (also when Esc ended the display), else 0.
// find_mode 1: lists the topics whose text holds the keyword; the number listed.
// -1 when the file cannot be opened; 0 at once when file_name or topic is NULL or empty.
// A file name without a folder is looked for beside the program, then in the current folder.
int moxelHelpReader(moxelInterp* interp, const char* file_name, const char* topic, uint16_t find_mode,
                    uint16_t skip_see_also, int code_colour);

// ---- The evaluator's tracer and step prompt ------------------------------------------------------
// True when the trace is on and names word (or "*").
bool moxelTraceMatches(moxelInterp* interp, const char* word);
// The "Exec" line of a command about to run (to the console, or to trace.log when the trace goes
// to the log); secrets show as "********".
void moxelTraceExec(moxelInterp* interp, int argc, char** argv);
// The "Retn" line of a command that ran (counter: its number) with its result.
void moxelTraceReturn(moxelInterp* interp, uint32_t counter, const char* word);
// The single-step prompt before word runs, with the watched variables; true when the person
// quits (the script stops).
bool moxelStepPrompt(moxelInterp* interp, const char* word);

// Appends one CSV line to the log: the quoted local time "Y-m-d@h:i:s", then each item quoted
// (double quotes inside doubled), commas between, CR LF. Nothing happens when items is NULL.
void moxelTraceLogLine(const char* file_name, char** items, int count);
