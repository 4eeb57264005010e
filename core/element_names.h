// Splitting an element name "name(subscript)" into the array's name and the subscript. The
// commands do not agree on where the subscript ends or what may be empty, so each rule has its
// own function; a new caller picks the rule its command uses and never splits by hand.
#pragma once

#include <string>

// A leading '$' is skipped. The name is the text before the first '(' and is not empty; the
// subscript runs to the matching ')', nested parentheses counted, and is not empty. Text after
// that ')' is ignored. (The array store's element references, array exist.)
bool moxelSplitElementMatched(const char* ref, std::string* name, std::string* subscript);

// The same, but the subscript may be empty: "a()" splits into "a" and "". (replacechar.)
bool moxelSplitElementMatchedMayBeEmpty(const char* ref, std::string* name, std::string* subscript);

// The subscript runs from the first '(' to the last ')' after it and is at least one character;
// the name before the '(' may be empty, and no '$' is skipped. (let's targets.)
bool moxelSplitElementToLast(const char* ref, std::string* name, std::string* subscript);

// The whole word is the element: a name of at least one character, then '(', a subscript of at
// least one character, and the word's final character ')'. (lappend, lset.)
bool moxelSplitElementWhole(const char* ref, std::string* name, std::string* subscript);
