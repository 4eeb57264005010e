// Running text that does not come from the current script: script files (source), the words of
// eval, child interpreters (interp), and the radix-literal pass every script text passes after the
// macro preprocessor.
#pragma once

#include <cstddef>

#include "core/interp.h"

// The macro preprocessor and then the radix pass over *text (which may be replaced). false after a
// preprocessor error (the preprocessor has reported it): nothing of the text may run then.
bool moxelPrepareScript(char** text, const char* caller_tag);

// Rewrites the integer literals 0x/&h, 0b/&b and 0o of *text (outside double quotes) into decimal.
// 1 after rewriting (*text may be replaced by a new heap text; the old one is then freed), 0 when
// *text is NULL.
int moxelRadixPass(char** text);

// The 1-based line of the first NUL byte among size bytes of a script text; 0 when there is none.
// Script texts are C strings: a NUL would silently end the script there, so readers refuse it.
int moxelNulLine(const char* text, size_t size);
// Drops a UTF-8 byte order mark from the start of a script text of *size bytes (editors on
// Windows write one): it would make the first word a command nobody has.
void moxelDropByteOrderMark(char* text, size_t* size);

// The text eval runs for argv[1..argc-1] (a new heap text): the words joined with one blank, a word
// that begins with "{" giving only the text inside its first balanced pair of braces.
char* moxelEvalJoin(int argc, char** argv);

// source file ?arg ...?
int moxelCommandSource(moxelInterp* interp, int argc, char** argv, void* privdata);
// eval arg ?arg ...?   (plug-ins call it with {"eval", script}, argc 2, privdata 0)
int moxelCommandEval(moxelInterp* interp, int argc, char** argv, void* privdata);
// interp ?script? ?-var name ...?
int moxelCommandInterp(moxelInterp* interp, int argc, char** argv, void* privdata);
