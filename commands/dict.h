// Dictionaries: dictionary variables (a VAR_DICTIONARY record whose entries live in its
// hash_table, value text "<dict>"), their rendering as a dictionary text, and the dict command.
//
// A dictionary text is a list of alternating keys and values, written with the list writer, so
// every key and value reads back as one element. A dict subcommand that leaves a dictionary text
// as its result sets result_type 7, which makes `set x [dict ...]` a dictionary variable.
#pragma once

#include "core/interp.h"

// The entries of a dictionary variable in table order as a new heap text; NULL when the record
// is not a dictionary, has no table or no entries (or the text would pass the value limit).
char* moxelDictToList(moxelInterp* interp, moxelVar* var);
// Empties the named dictionary variable's table (it keeps the table). 1 done (also when it has
// none); 0 for an empty name, a missing variable or one that is not a dictionary.
int moxelDictClear(moxelInterp* interp, const char* name);
// A new heap text: the dictionary text with the entry at the end of the key path path[0..n) set to
// value. Only keys are matched, at every level (a value equal to a key is never taken for it);
// missing keys on the way are added with nested dictionaries. NULL without a path, a key or a
// value, when a text on the path is no dictionary (an odd number of elements), or when the text
// would pass the value limit. The walk keeps no state between calls: reset is accepted for
// callers of the older interface and changes nothing.
char* moxelDictSetPath(const char* text, char** path, int n, const char* value, int reset);

int moxelCommandDict(moxelInterp* interp, int argc, char** argv, void* privdata);
// dict's borrow rule: the subcommands that only read their words (and run no script) may get a
// variable's own text, a dictionary variable's included (moxelAllowDictionaryWords).
bool moxelDictReadsWords(int argc, char** argv);
