// Lines of a prepared script text traced back to the script file.
//
// The preprocessor drops blank lines, comments and directive lines, joins continued lines and
// rewrites some words, so a line number counted in the text that runs is not the file's. This
// aligns the two texts by their content (white space ignored): a prepared line found unchanged in
// the file takes that line; a changed one is placed among the file's lines between its unchanged
// neighbours, by its first word where that is still there.
#pragma once

#include <cstddef>

// The 1-based line of original that became line prepared_line (1-based) of prepared; 0 when it
// cannot be told.
int moxelOriginalLine(const char* original, size_t original_size, const char* prepared, int prepared_line);
