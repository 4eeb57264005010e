// Splitting element names, one function per rule (see core/element_names.h).
#include "core/element_names.h"

#include <cstring>

namespace {

// The ')' matching the '(' at open, nested parentheses counted; the terminating NUL when none.
const char* matching_close(const char* open) {
    // Counting begins at 1 because open itself is already consumed: in "(a(b)c)" depth runs 1, 2,
    // 1, 0 and the last ')' ends the scan.
    int depth = 1;
    const char* p = open + 1;
    for (; *p; p++) {
        if (*p == '(') depth++;
        else if (*p == ')' && --depth == 0) break;
    }
    return p;
}

// close must lie after open, or the unsigned length would wrap; it may be the terminating NUL. In
// "a(12)" open is at 1 and close at 4, so the subscript takes 4 - 1 - 1 = 2 characters.
void assign_parts(const char* ref, const char* open, const char* close, std::string* name, std::string* subscript) {
    name->assign(ref, static_cast<size_t>(open - ref));
    subscript->assign(open + 1, static_cast<size_t>(close - open - 1));
}

// Drops one leading '$' and ignores text after the matching ')': "$a(b)c" gives "a" and "b". An
// empty name is refused, and the outputs stay untouched on failure.
bool split_matched(const char* ref, std::string* name, std::string* subscript, bool may_be_empty) {
    if (!ref) return false;
    if (*ref == '$') ref++;
    const char* open = std::strchr(ref, '(');
    if (!open || open == ref) return false;
    const char* p = matching_close(open);
    if (!*p || (!may_be_empty && p == open + 1)) return false;
    assign_parts(ref, open, p, name, subscript);
    return true;
}

}  // namespace

bool moxelSplitElementMatched(const char* ref, std::string* name, std::string* subscript) {
    return split_matched(ref, name, subscript, false);
}

bool moxelSplitElementMatchedMayBeEmpty(const char* ref, std::string* name, std::string* subscript) {
    return split_matched(ref, name, subscript, true);
}

// Nesting is not counted, so "a(b)c)d" gives "b)c". An empty name is accepted; ref must not be
// NULL.
bool moxelSplitElementToLast(const char* ref, std::string* name, std::string* subscript) {
    const char* open = std::strchr(ref, '(');
    if (!open) return false;
    const char* close = std::strrchr(open, ')');
    if (!close || close - open < 2) return false;
    name->assign(ref, static_cast<size_t>(open - ref));
    subscript->assign(open + 1, static_cast<size_t>(close - open - 1));
    return true;
}

bool moxelSplitElementWhole(const char* ref, std::string* name, std::string* subscript) {
    const char* open = std::strchr(ref, '(');
    size_t n = std::strlen(ref);
    // Testing open first protects ref[n - 1]: an empty text has no '(' and stops there.
    if (!open || open == ref || ref[n - 1] != ')' || open + 1 >= ref + n - 1) return false;
    name->assign(ref, static_cast<size_t>(open - ref));
    subscript->assign(open + 1, ref + n - 1);
    return true;
}

// An inner ')' ends the subscript: "a(b(c))" gives "b(c".
bool moxelSplitElementToFirstClose(const char* ref, std::string* name, std::string* subscript) {
    const char* open = ref ? std::strchr(ref, '(') : nullptr;
    const char* close = open ? std::strchr(open + 1, ')') : nullptr;
    if (!close || close == open + 1) return false;
    assign_parts(ref, open, close, name, subscript);
    return true;
}

// A leading '$' stays in the name, and the name may be empty.
bool moxelSplitElementMatchedAsWritten(const char* ref, std::string* name, std::string* subscript) {
    const char* open = ref ? std::strchr(ref, '(') : nullptr;
    if (!open) return false;
    const char* close = matching_close(open);
    if (!*close || close == open + 1) return false;
    assign_parts(ref, open, close, name, subscript);
    return true;
}

bool moxelSplitElementMatchedOrToEnd(const char* ref, std::string* name, std::string* subscript) {
    const char* open = ref ? std::strchr(ref, '(') : nullptr;
    if (!open || open == ref) return false;
    // With no match the subscript runs to the NUL: "a(bc" gives "bc", and "a(" gives an empty one.
    assign_parts(ref, open, matching_close(open), name, subscript);
    return true;
}

bool moxelSplitElementFirstCloseOfWord(const char* ref, std::string* name, std::string* subscript) {
    const char* open = ref ? std::strchr(ref, '(') : nullptr;
    // Searching from ref rather than open makes an earlier ')' count, so "a)b(c)" is refused.
    const char* close = open ? std::strchr(ref, ')') : nullptr;
    if (!close || close <= open + 1) return false;
    assign_parts(ref, open, close, name, subscript);
    return true;
}

bool moxelSplitElementBalanced(const char* ref, std::string* name, std::string* subscript) {
    const char* open = ref ? std::strchr(ref, '(') : nullptr;
    if (!open) return false;
    int depth = 0;
    for (const char* p = open; *p; ++p) {
        // A surplus ')' fails at once, so "a(b))(" is refused although its totals are equal.
        if (*p == '(') ++depth;
        else if (*p == ')' && --depth < 0) return false;
    }
    if (depth != 0) return false;
    // Balance guarantees a match here; "a(b)c(d)" still yields only "b".
    assign_parts(ref, open, matching_close(open), name, subscript);
    return true;
}

// Without a '(' this is the whole length.
size_t moxelElementNameLength(const char* ref) { return ref ? std::strcspn(ref, "(") : 0; }
