// List texts: the writer (moxelMakeList), the four readers that cut a list text into elements, and
// the small helpers of the list commands (escaping for lappend, "end" indexes, brace stripping).
//
// Every reader returns the number of elements it delivered (or counted). Unless count_only is set,
// *out receives a string array of heap copies, freed with free_string_array and that count. A
// reader delivers nothing and returns 0 when the text is NULL or empty, or when *out does not hold
// NULL on entry. The readers agree on the texts moxelMakeList writes; they differ on odd input.
#pragma once

#include <cstddef>
#include <cstdint>

struct moxelInterp;

// One text of the first min(count, limit) words (all of them when limit < 1), one blank apart; a
// word that would not read back as itself is braced, or quoted when its braces do not balance.
// A word with unbalanced braces and a double quote (or a trailing backslash) has no form that
// every reader reads back; it is written bare when it can be (the main reader gets it back).
// NULL when nothing is written, when memory runs out, and when the text would pass the value
// limit (moxelMakeListChecked tells these apart).
char* moxelMakeList(char** words, int count, int limit);
// moxelMakeList of all count words for a command that grows a value: MOXEL_OK with the text in
// *out (NULL when there are no words), or MOXEL_ERROR when it would pass the value limit
// (reported, *out NULL). Out of memory is fatal.
int moxelMakeListChecked(moxelInterp* interp, const char* command, char** words, int count, char** out);
// The exact length of the text moxelMakeList writes for count words (SIZE_MAX past size_t).
size_t moxelMakeListLength(char** words, int count);
// How moxelMakeList writes one word of n bytes: between braces ('{', the empty word too), between
// quotes ('"') or bare (0).
char moxelListWordOpen(const char* w, size_t n);
// True when the braces of the n bytes at s balance: the depth never falls below zero and ends at
// zero (inside braces the readers then find the closing one exactly at the end).
bool moxelBracesBalance(const char* s, size_t n);

// The main reader: `{*}`, proc, join, lrange, dict, the plug-in host routine and most others.
// Braces and quotes group only at the start of an element; backslash pairs are kept as they stand.
int moxelSplitList(const char* text, char*** out, uint16_t count_only);

// The reader of lindex, llength, foreach and the other access commands. Braces and quotes group
// anywhere outside braces, backslashes mean nothing. quote_newline (may be NULL) is set to 1 when a
// closing quote is followed directly by a line break. An empty element ({} or "") at the end or
// before a line break counts only with keep_empty.
int moxelListItems(const char* text, char*** out, int* quote_newline, uint16_t count_only,
                   uint16_t keep_empty);
// moxelListItems (empty elements kept) with every element's text in one block, which the first
// element starts: one allocation instead of one per element. Free with moxelFreePackedItems.
int moxelListItemsPacked(const char* text, char*** out, int* quote_newline);
void moxelFreePackedItems(char*** items);
// A list text cut into elements, kept beside the value it was cut from (see moxelVarListSplit).
struct moxelListSplit {
    char** items;
    int count;
    int quote_newline;
    moxelListSplit** inner;  // by element, made as nested indexes reach them; may be NULL
};
// Frees the split with its inner splits.
void moxelFreeListSplit(moxelListSplit* split);
// The split of element i, made once and kept with the split (elements never change); NULL when i
// is out of range or memory runs out.
moxelListSplit* moxelInnerListSplit(moxelListSplit* split, int i);
// A new split of text; NULL when memory runs out.
moxelListSplit* moxelNewListSplit(const char* text);
// Elements as llength counts them.
int moxelListLength(const char* text);

// The reader of lset and list_to_array: a brace or quote inside a word starts a new element
// ('ab{cd}' gives "ab" and "cd").
int moxelParseListEx(const char* text, char*** out, uint16_t count_only);

// The reader of struct definitions: elements are lines and top-level braced groups, trimmed of
// blanks and tabs; empty ones are dropped.
int moxelSplitLines(const char* text, char*** out);

// New heap text with a backslash before each of { } [ ] $ and backslash; NULL when memory runs
// out or the text would pass the value limit.
char* moxelEscapeListChars(const char* text);
// Index of "end", "end-N" or a plain number, given the last index.
int moxelEndIndex(const char* text, int last);
// Keeps only what lies between the first '{' and its closing '}' when the last brace after the
// first '{' is a '}': 1 when the text was changed, else 0.
int moxelStripBraces(char* text);
