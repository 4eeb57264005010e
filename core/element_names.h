// Splitting an element name "name(subscript)" into the array's name and the subscript. The
// commands do not agree on where the subscript ends or what may be empty, so each rule has its
// own function; a new caller picks the rule its command uses and never splits by hand.
#pragma once

#include <cstddef>
#include <string>

// A leading '$' is skipped. The name is the text before the first '(' and is not empty; the
// subscript runs to the matching ')', nested parentheses counted, and is not empty. Text after
// that ')' is ignored. (The array store's element references.)
bool moxelSplitElementMatched(const char* ref, std::string* name, std::string* subscript);

// The same, but the subscript may be empty: "a()" splits into "a" and "". (replacechar,
// moxelLookupVar.)
bool moxelSplitElementMatchedMayBeEmpty(const char* ref, std::string* name, std::string* subscript);

// The subscript runs from the first '(' to the last ')' after it and is at least one character;
// the name before the '(' may be empty, and no '$' is skipped. (let's targets.)
bool moxelSplitElementToLast(const char* ref, std::string* name, std::string* subscript);

// The whole word is the element: a name of at least one character, then '(', a subscript of at
// least one character, and the word's final character ')'. (lappend, lset.)
bool moxelSplitElementWhole(const char* ref, std::string* name, std::string* subscript);

// No '$' is skipped and the name may be empty; the subscript runs to the first ')' after the '('
// and is not empty. Text after that ')' is ignored. (set, append.)
bool moxelSplitElementToFirstClose(const char* ref, std::string* name, std::string* subscript);

// No '$' is skipped and the name may be empty; the subscript runs to the matching ')', nested
// parentheses counted, and is not empty. (upvar's element links, array exist.)
bool moxelSplitElementMatchedAsWritten(const char* ref, std::string* name, std::string* subscript);

// No '$' is skipped; the name is not empty; the subscript runs to the matching ')', or to the end
// of the text when none matches, and may be empty. (unset, the resolver's '$name(subscript)'.)
bool moxelSplitElementMatchedOrToEnd(const char* ref, std::string* name, std::string* subscript);

// The word's first ')' must come after its first '(' with at least one character between; the
// subscript is the text between them and the name, which may be empty, the text before the '('.
// (array unset.)
bool moxelSplitElementFirstCloseOfWord(const char* ref, std::string* name, std::string* subscript);

// The parentheses from the first '(' on balance: no ')' closes more than was opened and all are
// closed at the end. The name may be empty; the subscript runs to the ')' matching the first '('
// and may be empty. (inspect.)
bool moxelSplitElementBalanced(const char* ref, std::string* name, std::string* subscript);

// The length of the name part: the text before the first '(', the whole text when it has none.
// Nothing is checked. (dump, varname.)
size_t moxelElementNameLength(const char* ref);
