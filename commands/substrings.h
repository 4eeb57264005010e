// Substrings and in-place edits: pieces of a text (left, right, mids, setat), overwriting a
// variable's value without changing its length (mid, setl, setr, setc), chomp, map, the
// tokenisers that fill arrays (chartok, strtok), strsplit, concat, tab and wrap.
//
// Positions given by scripts are 1-based. The in-place edits never write into a constant and never
// grow a value; a link to an array element carries each edit back into the element.
#pragma once

#include <cstddef>

#include "core/interp.h"

int moxelCommandLeft(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRight(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMids(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSetAt(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMid(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSetL(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSetR(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSetC(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMap(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandChomp(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCharTok(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStrTok(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStrSplit(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandConcat(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTab(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWrap(moxelInterp* interp, int argc, char** argv, void* privdata);

// The text of wrap: width below 1 counts as 1; line_break NULL means CR LF. The caller checks
// that indent is below width. A new heap text (empty for an empty text), or NULL when it would
// pass the value limit (the length it reached in *too_long when given).
char* moxelWrapText(const char* text, int width, const char* line_break, int indent, int word_wrap, int crlf,
                    size_t* too_long = nullptr);
