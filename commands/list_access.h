// List access commands: the commands that read a list without changing it (lindex, llength,
// lcount, lrange, lsearch, in/ni, lassign, lrand, unwrap).
#pragma once

#include <cstdint>

#include "core/interp.h"

// One search of lsearch, for in/ni and for callers that have the words already. pattern is
// compared exactly (exact 1) or as a glob; nocase ignores letter case. The index of the first
// element that matches, or -1.
int32_t moxelListFind(const char* list, const char* pattern, int exact, int nocase);

// The elements of a list text as lindex reads them (moxelListItems, empty elements kept), from a
// small cache keyed by the text's content: repeated reads of one long list split it once.
// *items is borrowed from the cache and stays valid until the next call; the count is returned.
// quote_newline (may be NULL) receives the reader's report.
int moxelCachedListItems(const char* text, char*** items, int* quote_newline);
// The same for moxelSplitList.
int moxelCachedSplitList(const char* text, char*** items);
// Drops the cached splits (tests; the cache is also replaced as texts change).
void moxelListCacheClear();

int moxelCommandLIndex(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLLength(moxelInterp* interp, int argc, char** argv, void* privdata);
// lindex and llength only read their words.
bool moxelListReadsOnly(int argc, char** argv);
int moxelCommandLCount(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLRange(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLSearch(moxelInterp* interp, int argc, char** argv, void* privdata);
// in and ni (told apart by argv[0]).
int moxelCommandIn(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLAssign(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLRand(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUnwrap(moxelInterp* interp, int argc, char** argv, void* privdata);
