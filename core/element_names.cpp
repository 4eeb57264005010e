// Splitting element names, one function per rule (see core/element_names.h).
#include "core/element_names.h"

#include <cstring>

namespace {

bool split_matched(const char* ref, std::string* name, std::string* subscript, bool may_be_empty) {
    if (!ref) return false;
    if (*ref == '$') ref++;
    const char* open = std::strchr(ref, '(');
    if (!open || open == ref) return false;
    int depth = 1;
    const char* p = open + 1;
    for (; *p; p++) {
        if (*p == '(') depth++;
        else if (*p == ')' && --depth == 0) break;
    }
    if (!*p || (!may_be_empty && p == open + 1)) return false;
    name->assign(ref, static_cast<size_t>(open - ref));
    subscript->assign(open + 1, static_cast<size_t>(p - open - 1));
    return true;
}

}  // namespace

bool moxelSplitElementMatched(const char* ref, std::string* name, std::string* subscript) {
    return split_matched(ref, name, subscript, false);
}

bool moxelSplitElementMatchedMayBeEmpty(const char* ref, std::string* name, std::string* subscript) {
    return split_matched(ref, name, subscript, true);
}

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
    if (!open || open == ref || ref[n - 1] != ')' || open + 1 >= ref + n - 1) return false;
    name->assign(ref, static_cast<size_t>(open - ref));
    subscript->assign(open + 1, ref + n - 1);
    return true;
}
