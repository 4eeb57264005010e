// Names for parameterised tests, made from a case's own fields: readable, the same in every build,
// and only [A-Za-z0-9_] as GoogleTest wants. Without a name GoogleTest prints a case's raw bytes,
// pointers included, and the test names change from build to build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace moxel_test {

// The word for a character that a name cannot hold, for fields made only of such characters
// ("+" and "-" must give different names).
inline const char* symbol_word(unsigned char c) {
    switch (c) {
        case '+': return "plus";
        case '-': return "minus";
        case '*': return "star";
        case '/': return "slash";
        case '\\': return "bslash";
        case '%': return "pct";
        case '<': return "lt";
        case '>': return "gt";
        case '=': return "eq";
        case '!': return "not";
        case '&': return "amp";
        case '|': return "bar";
        case '^': return "caret";
        case '~': return "tilde";
        case '?': return "q";
        case ':': return "colon";
        case ';': return "semi";
        case '.': return "dot";
        case ',': return "comma";
        case '(': return "lp";
        case ')': return "rp";
        case '[': return "lb";
        case ']': return "rb";
        case '{': return "lc";
        case '}': return "rc";
        case '$': return "dollar";
        case '#': return "hash";
        case '@': return "at";
        case '"': return "quote";
        case '\'': return "apos";
        case '`': return "tick";
        case ' ': return "sp";
        case '\t': return "tab";
        case '\r': return "cr";
        case '\n': return "lf";
        case '\0': return "nul";
        case '_': return "under";
        default: return "x";
    }
}

// One field as a piece of a name. Letters and digits stay; a field with none is spelled out
// ("<<" is "ltlt", "" is "empty"); otherwise a leading "-" before a digit is "neg" and every
// other run of characters becomes one "_".
inline std::string name_piece(std::string_view text) {
    bool any_alnum = false;
    for (unsigned char c : text) any_alnum = any_alnum || std::isalnum(c);
    std::string out;
    if (!any_alnum) {
        for (unsigned char c : text) out += symbol_word(c);
        return out.empty() ? "empty" : out;
    }
    size_t i = 0;
    if (text.size() > 1 && text[0] == '-' && (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.')) {
        out = "neg";
        i = 1;
    }
    bool gap = false;
    for (; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c)) {
            if (gap && !out.empty()) out += '_';
            out += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// The name of case number `index` of one instantiation: its fields' pieces joined with "_", cut to
// a readable length. A name already given in the same instantiation gets "_2", "_3", ... so names
// stay unique. GoogleTest asks for the names of one instantiation in order, from index 0.
inline std::string param_name(size_t index, const std::vector<std::string>& fields) {
    constexpr size_t kMaxLength = 64;
    static std::set<std::string> given;
    if (index == 0) given.clear();
    std::string name;
    for (const std::string& field : fields) {
        std::string piece = name_piece(field);
        if (piece.empty()) continue;
        if (!name.empty()) name += '_';
        name += piece;
    }
    if (name.size() > kMaxLength) name.resize(kMaxLength);
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name.empty()) name = "case";
    std::string unique = name;
    for (int n = 2; !given.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
    return unique;
}

// A text whose punctuation is the point of the case (line ends, operators, escapes): each run of
// characters other than letters, digits and blanks becomes its words, so "a\r\n" is "a_crlf" and
// "1 << 2" is "1_ltlt_2"; a blank only separates.
inline std::string spelled(std::string_view text) {
    enum { none, word, symbols } last = none;
    std::string out;
    for (unsigned char c : text) {
        if (c == ' ') {
            last = none;
            continue;
        }
        bool alnum = std::isalnum(c) != 0;
        if (!out.empty() && (last == none || (last == word) != alnum)) out += ' ';
        if (alnum)
            out += static_cast<char>(c);
        else
            out += symbol_word(c);
        last = alnum ? word : symbols;
    }
    if (out.empty()) return text.empty() ? "empty" : "blanks";
    return out;
}

// The name generator for cases told apart by their command words (a `words` field).
struct WordsName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return param_name(info.index, info.param.words);
    }
};

// A C string field that may be null.
inline std::string text_or(const char* text, const char* absent = "null") { return text ? text : absent; }

}  // namespace moxel_test
