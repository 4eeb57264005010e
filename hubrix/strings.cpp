// The string exports: searching, building new strings, modifying BSTR variables in place and
// counting. Positions are 1-based, 0 for "not found"; the empty String crosses as NULL.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

#include "hubrix/files.h"
#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace hubrix {

namespace {

// Searches, rebuilds, edits and counts text that arrives as C strings or BSTRs. The usual path is
// a check for NULL or empty input, work on a std::string copy, and a new BSTR from bstr_of that
// the caller owns. Functions that take a pointer to a BSTR variable put a new string in it through
// bstr_replace, or free it and return the joined text, while Rot13, ProperCase and FillString
// write straight into the buffer they are given. Text read as a C string ends at its first zero
// byte; the binary functions go by the stored byte length instead.
bool empty(const char* s) { return !s || !*s; }
// The cast maps bytes above 127 to 128 to 255 instead of negative numbers.
int lower(int c) { return tolower_ascii(static_cast<unsigned char>(c)); }

// First position of find in text where "?" matches any character; 0 when absent.
int32_t wildcard_find(const char* text, const char* find, bool nocase) {
    if (empty(text) || empty(find)) return 0;
    size_t n = strlen(text), m = strlen(find);
    // Written as a sum because n - m would wrap round for a find longer than the text. "h?t" in
    // "cat hat" first fits at offset 4, so the result is 5.
    for (size_t i = 0; i + m <= n; i++) {
        size_t j = 0;
        for (; j < m; j++) {
            char a = text[i + j], b = find[j];
            // Only a "?" in find is special; one in the text is matched like any other character.
            if (b == '?') continue;
            if (nocase ? lower(a) != lower(b) : a != b) break;
        }
        if (j == m) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

// A word character, or a "-" directly followed by one.
bool word_char(const char* p) {
    // isalnum needs a value in the unsigned char range, hence the casts. Reading p[1] stays inside
    // the text because "-" is not the terminator.
    unsigned char c = static_cast<unsigned char>(*p);
    return isalnum(c) || (c == '-' && isalnum(static_cast<unsigned char>(p[1])));
}

// Goes by the stored length, so zero bytes within the string are kept.
std::string bstr_text(const BSTR b) { return b ? std::string(b, SysStringByteLen(b)) : std::string(); }

// Removes characters from one end, updates the variable and also returns a copy. With set on, any
// character of chars is removed; otherwise only its first one counts. Empty chars remove nothing,
// but the variable is still replaced and a copy returned.
BSTR strip(BSTR* variable, const char* chars, bool set, bool left) {
    if (!variable) return nullptr;
    if (!*variable) return nullptr;
    std::string text(*variable);
    if (!empty(chars)) {
        auto hit = [&](char c) { return set ? strchr(chars, c) != nullptr : c == chars[0]; };
        if (left) {
            size_t i = 0;
            while (i < text.size() && hit(text[i])) i++;
            text.erase(0, i);
        } else {
            size_t n = text.size();
            while (n > 0 && hit(text[n - 1])) n--;
            text.resize(n);
        }
    }
    BSTR result = bstr_of(text.c_str());
    bstr_replace(variable, result);
    // The variable and the caller each get a string of their own, so both can be freed
    // independently.
    return result ? SysAllocStringByteLen(result, SysStringByteLen(result)) : nullptr;
}

}  // namespace

// ---- Searching ---------------------------------------------------------------------------------------

int32_t InStrI(const char* text, const char* find) {
    if (empty(text) || empty(find) || strlen(find) > strlen(text)) return 0;
    // The leading :: reaches the library function; without it this function would call itself.
    return ::InStrI(text, find);
}

int32_t InStrWildcard(const char* text, const char* find) { return wildcard_find(text, find, false); }
int32_t InStrIWildcard(const char* text, const char* find) { return wildcard_find(text, find, true); }

int32_t InStrRev(const char* text, const char* find, int32_t start, int32_t compare) {
    if (!text || !find) return 0;
    int64_t n = static_cast<int64_t>(strlen(text)), m = static_cast<int64_t>(strlen(find));
    // -1 stands for the end of the text.
    if (start == -1) start = static_cast<int32_t>(n);
    if (n == 0) return 0;
    if (m == 0) return start <= n ? start : 0;
    if (start < m) return 0;
    int16_t mode = low16(compare);
    // Only the low 16 bits of compare count: 0 matches exactly, 1 ignores ASCII case, and other
    // values find nothing.
    if (mode != 0 && mode != 1) return 0;
    // Runs from the last place where find fits down to the start, so the first hit is the last
    // occurrence: "bc" in "abcabc" is tried at offset 4 and gives 5. The signed index lets the
    // loop end at once when find is longer than the text.
    for (int64_t i = n - m; i >= 0; i--) {
        int64_t j = 0;
        for (; j < m; j++)
            if (mode ? lower(text[i + j]) != lower(find[j]) : text[i + j] != find[j]) break;
        if (j == m) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

int32_t InChr(const char* text, int32_t character) {
    if (!text) return 0;
    const char* p = strchr(text, static_cast<char>(character));
    // strchr finds the terminator when asked for character 0; testing *p turns that into "not
    // found".
    return p && *p ? static_cast<int32_t>(p - text + 1) : 0;
}

int32_t InChrRev(const char* text, int32_t character) {
    if (!text) return 0;
    const char* p = strrchr(text, static_cast<char>(character));
    return p && *p ? static_cast<int32_t>(p - text + 1) : 0;
}

int32_t InStrSet(const char* text, const char* set) {
    if (empty(text) || empty(set)) return 0;
    const char* p = strpbrk(text, set);
    return p ? static_cast<int32_t>(p - text + 1) : 0;
}

VARIANT_BOOL InStrSetBool(const char* text, const char* set) { return vb_bool(InStrSet(text, set) > 0); }

int32_t StrCSpan(const char* text, const char* set) {
    if (empty(text) || empty(set)) return 0;
    return ::StrCSpan(text, set);
}

// The result counts from the first element whatever the array's lower bound: bytes 20, 30 within
// 10, 20, 30 give 2.
int32_t InArray(const VARIANT* array, const VARIANT* find, int32_t ignore_case) {
    // Byte arrays only (type words with a bit of 0x11), compared over their element counts.
    auto bytes = [](const VARIANT* v, std::string* out) {
        if (!v || !(v->vt & VT_ARRAY) || (v->vt & VT_TYPEMASK) != VT_UI1) return false;
        SAFEARRAY* a = variant_array(v);
        if (!a || a->cDims != 1 || a->cbElements != 1 || !a->pvData) return false;
        uint32_t n = sa_count(a);
        if (n == 0 || a->rgsabound[0].lLbound >= static_cast<int64_t>(n)) return false;
        out->assign(static_cast<const char*>(a->pvData), n);
        return true;
    };
    std::string hay, needle;
    // An array that cannot be read as bytes and a needle longer than the haystack both count as
    // not found.
    if (!bytes(array, &hay) || !bytes(find, &needle) || needle.size() > hay.size()) return 0;
    bool nocase = flag_set(ignore_case);
    for (size_t i = 0; i + needle.size() <= hay.size(); i++) {
        size_t j = 0;
        for (; j < needle.size(); j++)
            if (nocase ? lower(hay[i + j]) != lower(needle[j]) : hay[i + j] != needle[j]) break;
        if (j == needle.size()) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

int32_t FindClosingBracket(const char* text, int32_t position) {
    // The bracket may not be the last character, since nothing could close it there.
    if (empty(text) || position < 1 || static_cast<size_t>(position) >= strlen(text)) return 0;
    char open = text[position - 1], close;
    switch (open) {
        case '(': close = ')'; break;
        case '<': close = '>'; break;
        case '[': close = ']'; break;
        case '{': close = '}'; break;
        // Slashes close themselves, so the next one of the same kind ends the search.
        case '/': case '\\': close = open; break;
        default: return 0;
    }
    int depth = 1;
    for (const char* p = text + position; *p; p++) {
        // The closing test must come first: for slashes both characters are equal, and testing for
        // the opening one first would only raise the depth. Other kinds of bracket are ignored. In
        // "(a(b)c)" from position 1 the depth goes 1, 2, 1, 0 and the result is 7.
        if (*p == close) depth--;
        else if (*p == open) depth++;
        if (depth == 0) return static_cast<int32_t>(p - text + 1);
    }
    return 0;
}

// Returns openings minus closings, so a positive number means some are left open. Order is not
// looked at: ")(" gives 0. If both arguments start with the same character, it simply counts that
// character.
int32_t MatchBrackets(const char* text, const char* open, const char* close) {
    if (empty(text) || empty(open) || empty(close)) return 0;
    int32_t n = 0;
    for (const char* p = text; *p; p++) {
        if (*p == open[0]) n++;
        else if (*p == close[0]) n--;
    }
    return n;
}

// Empty text matches only an empty character, and of a longer argument just the first character is
// used.
VARIANT_BOOL IsAllChar(const char* text, const char* character) {
    if (empty(text)) return vb_bool(empty(character));
    if (empty(character)) return VB_FALSE;
    for (const char* p = text; *p; p++)
        if (*p != character[0]) return VB_FALSE;
    return VB_TRUE;
}

// ---- Building new strings -------------------------------------------------------------------------------

BSTR Replace(const char* text, const char* find, const char* replacement) {
    if (empty(text)) return nullptr;
    if (empty(find)) return bstr_of(text);
    std::string out, t(text), f(find), r(replacement ? replacement : "");
    size_t at = 0;
    // The search goes on behind the match in the original text, so replacements are not searched
    // again: "a" to "aa" turns "aa" into "aaaa" and ends.
    for (size_t hit; (hit = t.find(f, at)) != std::string::npos; at = hit + f.size()) {
        out.append(t, at, hit - at);
        out += r;
    }
    out.append(t, at, std::string::npos);
    return bstr_of(out.c_str());
}

BSTR ReplaceChar(const char* text, const char* find, const char* replacement) {
    if (!text || !find || !replacement) return nullptr;
    std::string t(text);
    // One byte is exchanged for one byte, so the length stays the same. If either argument is
    // empty, the text is returned unchanged.
    if (*find && *replacement)
        for (char& c : t)
            if (c == find[0]) c = replacement[0];
    return bstr_of(t.c_str());
}

BSTR StrRev(const char* text) {
    if (!text) return nullptr;
    std::string t(text);
    return bstr_of(std::string(t.rbegin(), t.rend()).c_str());
}

// Turns round the letters within each word while the words and the separators keep their places:
// "abc de" gives "cba ed".
BSTR ReverseWords(const char* text) {
    if (empty(text)) return nullptr;
    std::string t(text);
    auto separator = [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; };
    for (size_t i = 0; i < t.size();) {
        if (separator(t[i])) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < t.size() && !separator(t[j])) j++;
        std::reverse(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
    }
    return bstr_of(t.c_str());
}

BSTR LowerStr(const char* text) {
    if (!text) return nullptr;
    std::string t(text);
    for (char& c : t) c = static_cast<char>(tolower_ascii(static_cast<unsigned char>(c)));
    return bstr_of(t.c_str());
}

BSTR UpperStr(const char* text) {
    if (!text) return nullptr;
    std::string t(text);
    for (char& c : t) c = static_cast<char>(toupper_ascii(static_cast<unsigned char>(c)));
    return bstr_of(t.c_str());
}

void Lower(BSTR* variable) {
    // The new string is built from the old one before bstr_replace runs, so the source is still
    // there while it is read.
    if (variable && *variable) bstr_replace(variable, LowerStr(*variable));
}

void Upper(BSTR* variable) {
    if (variable && *variable) bstr_replace(variable, UpperStr(*variable));
}

// Changes the caller's string itself and returns a copy of the outcome. "HI" becomes "UV", and a
// second call restores it.
BSTR Rot13(BSTR text) {
    if (!text) return nullptr;
    uint32_t n = SysStringByteLen(text);
    for (uint32_t i = 0; i < n; i++) {
        char& c = text[i];
        if ((c >= 'A' && c <= 'M') || (c >= 'a' && c <= 'm')) c = static_cast<char>(c + 13);
        else if ((c >= 'N' && c <= 'Z') || (c >= 'n' && c <= 'z')) c = static_cast<char>(c - 13);
    }
    return bstr_of(text, n);
}

// Edits the caller's string in place and returns a copy. With word_mode set, each word gets a
// capital; otherwise each sentence does.
BSTR ProperCase(BSTR text, int32_t word_mode) {
    if (!text) return nullptr;
    uint32_t n = SysStringByteLen(text);
    // capital records that the current word or sentence already has its capital. It starts false
    // so that the first letter is raised.
    bool words = flag_set(word_mode), capital = false;
    auto alpha = [](char c) { return isalpha(static_cast<unsigned char>(c)) != 0; };
    for (uint32_t i = 0; i < n; i++) {
        char& c = text[i];
        if (alpha(c)) {
            if (!capital) {
                // ASCII upper and lower case letters differ only in the bit 0x20, which is cleared
                // here and set further down.
                c = static_cast<char>(c & ~0x20);
                // Stays set until one of the characters tested at the end of the loop begins a new
                // word or sentence.
                capital = true;
            } else if (c == 'i' && i > 0 && !alpha(text[i - 1]) &&
                       !(i + 1 < n && isalnum(static_cast<unsigned char>(text[i + 1])))) {
                c = 'I';
            } else {
                c = static_cast<char>(c | 0x20);
            }
        } else if (words ? (c == '\t' || c == ' ' || c == '.') : (c == '.' || c == '?')) {
            capital = false;
        }
    }
    return bstr_of(text, n);
}

// Returns the text from the found character to the end, that character included. from_end picks
// its last occurrence instead of the first.
BSTR MidCharStr(const char* text, const char* character, int32_t from_end) {
    if (empty(text) || empty(character)) return nullptr;
    const char* p = flag_set(from_end) ? strrchr(text, character[0]) : strchr(text, character[0]);
    return p ? bstr_of(p) : nullptr;
}

BSTR MidStrStr(const char* text, const char* find, int32_t from_end) {
    if (empty(text) || empty(find)) return nullptr;
    int32_t at = flag_set(from_end) ? InStrRev(text, find, -1, 0) : instr(text, find);
    // at is 1-based, so the tail starts at offset at - 1.
    return at > 0 ? bstr_of(text + at - 1) : nullptr;
}

BSTR InsertString(const char* text, const char* insert, int32_t position) {
    if (!text) return nullptr;
    if ((!*text && empty(insert)) || position < 0) return nullptr;
    std::string t(text), in(insert ? insert : "");
    if (t.empty()) return bstr_of(in.c_str());
    // Positions are 1-based and 0 counts as 1. "X" at position 2 of "abc" gives "aXbc"; at
    // position 10 it is held to 4 and gives "abcX".
    size_t at = position == 0 ? 1 : static_cast<size_t>(position);
    if (at > t.size() + 1) at = t.size() + 1;
    t.insert(at - 1, in);
    return bstr_of(t.c_str());
}

BSTR BracketStr(const char* text, int32_t position, int32_t inner) {
    int32_t close = FindClosingBracket(text, position);
    if (close == 0) return nullptr;
    // For "f(ab)" and position 2 the closing bracket is at 5: the inner text starts at offset 2
    // with 5 - 2 - 1 = 2 characters, "ab", while the outer form has 4, "(ab)".
    if (flag_set(inner)) return bstr_of(text + position, static_cast<size_t>(close - position - 1));
    return bstr_of(text + position - 1, static_cast<size_t>(close - position + 1));
}

BSTR CString(BSTR* variable, int32_t* error_position) {
    if (!variable || !*variable) return nullptr;
    const std::string text(*variable);
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // Lowered so that escape letters work in either case. A backslash at the very end gives 0,
        // which fits no branch and ends up as a bad escape.
        char next = static_cast<char>(lower(i + 1 < text.size() ? text[i + 1] : 0));
        const char* plain = "\\'\"?";
        const char* letters = "abefnrtv";
        // Runs parallel to letters, so a new escape needs an entry at the same place in both.
        static const char codes[] = {7, 8, 27, 12, 10, 13, 9, 11};
        // The test for 0 is needed because strchr would find the terminator of the list.
        if (next && strchr(plain, next)) {
            out.push_back(next);
            i++;
        } else if (next && strchr(letters, next)) {
            out.push_back(codes[strchr(letters, next) - letters]);
            i++;
        } else if (next >= '0' && next <= '9') {
            int count = 0;
            unsigned char code = octal_to_char(text.c_str() + i + 1, &count);
            out.push_back(static_cast<char>(code));
            // Moves past as many digits as were read, but by at least one, so the digit after the
            // backslash is not read again as plain text.
            i += count > 0 ? static_cast<size_t>(count) : 1;
        } else if (next == 'x') {
            size_t j = i + 2;
            int code = 0;
            // Takes at most two hex digits: "\x41" gives 4 * 16 + 1 = 65, the letter A.
            while (j < text.size() && j < i + 4 && isxdigit(static_cast<unsigned char>(text[j]))) {
                char h = static_cast<char>(lower(text[j]));
                code = code * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
                j++;
            }
            out.push_back(static_cast<char>(code));
            // j is one past the last digit, and the loop adds 1 again.
            i = j - 1;
        } else {
            // A bad escape: report where it stands and leave the caller's string as it was.
            if (error_position) *error_position = static_cast<int32_t>(i + 2);
            // i is the 0-based place of the backslash, so the reported i + 2 is the 1-based place
            // of the character after it.
            return nullptr;
        }
    }
    BSTR result = bstr_of(out.c_str());
    bstr_replace(variable, result);
    return result ? SysAllocStringByteLen(result, SysStringByteLen(result)) : nullptr;
}

// Breaks lines with CR LF after a space, tab or "-" where it can, and in mid-word where it cannot.
// Empty text or a width below 1 gives NULL and a line count of 0.
BSTR WordWrap(const char* text, int32_t width, int32_t* line_count) {
    int32_t lines = 0;
    BSTR result = nullptr;
    if (!empty(text) && width >= 1) {
        std::string t(text);
        if (static_cast<size_t>(width) >= t.size()) {
            lines = 1;
            result = bstr_of(text);
        } else {
            std::string out;
            lines = 1;
            size_t line_start = 0;           // where the current line begins in out
            size_t last_break = std::string::npos;  // position in out just after a break character
            for (size_t i = 0; i < t.size(); i++) {
                // Tested before the next character is added, so a line may be exactly width long.
                // "ab cd ef" at width 5 is full after "ab cd"; the break goes in behind the first
                // space, giving "ab " and "cd ef".
                if (out.size() - line_start >= static_cast<size_t>(width)) {
                    if (last_break != std::string::npos) {
                        out.insert(last_break, "\r\n");
                        // What stood behind the break already belongs to the new line, which
                        // starts after the two inserted characters.
                        line_start = last_break + 2;
                    } else {
                        out += "\r\n";
                        line_start = out.size();
                    }
                    // The old break lies in a finished line and must not be used again.
                    last_break = std::string::npos;
                    lines++;
                }
                out.push_back(t[i]);
                // Recorded after the push, so the break character stays at the end of its line.
                // One at the very start of the text is not used.
                if ((t[i] == ' ' || t[i] == '\t' || t[i] == '-') && i > 0) last_break = out.size();
            }
            result = bstr_of(out.c_str());
        }
    }
    if (line_count) *line_count = lines;
    return result;
}

BSTR AllocString(int32_t length, int32_t fill) {
    if (length < 1) return nullptr;
    BSTR b = SysAllocStringByteLen(nullptr, static_cast<uint32_t>(length));  // zeroed
    int c = fill & 0xFF;
    // Only the low byte of fill counts, and only 1 to 127 is written; for other values the bytes
    // stay zero. A fill of 288 has the low byte 32 and gives spaces.
    if (b && c >= 1 && c <= 127) memset(b, c, static_cast<size_t>(length));
    return b;
}

// Overwrites the caller's text up to its terminator, so the length stays the same, and returns the
// address it was given as a number.
intptr_t FillString(char* text, const char* character) {
    if (text && !empty(character))
        for (char* p = text; *p; p++) *p = character[0];
    return reinterpret_cast<intptr_t>(text);
}

// ---- Modifying variables --------------------------------------------------------------------------------

BSTR StripL(BSTR* variable, const char* character) { return strip(variable, character, false, true); }
// The set form removes any of the given characters, the plain form just the first one: with "xy",
// "xxyab" becomes "ab" here but "yab" in StripL.
BSTR StripLStr(BSTR* variable, const char* set) { return strip(variable, set, true, true); }
BSTR StripR(BSTR* variable, const char* character) { return strip(variable, character, false, false); }
BSTR StripRStr(BSTR* variable, const char* set) { return strip(variable, set, true, false); }

VARIANT_BOOL SliceLeft(BSTR* variable, int32_t n) {
    if (!variable || !*variable) return VB_FALSE;
    uint32_t length = SysStringByteLen(*variable);
    // At least one byte must remain, so an n as large as the string changes nothing and returns
    // false. Slicing 2 off "hello" leaves "llo".
    if (n < 1 || static_cast<uint32_t>(n) >= length) return VB_FALSE;
    bstr_replace(variable, bstr_of(*variable + n, length - static_cast<uint32_t>(n)));
    return VB_TRUE;
}

// Exchanges the pointers only, so no text is copied and each string keeps exactly one owner.
void SwapStr(BSTR* a, BSTR* b) {
    if (!a || !b) return;
    BSTR t = *a;
    *a = *b;
    *b = t;
}

// Empties the variable and returns the joined text, which the caller is expected to store. With
// NULL text the variable keeps its string and a copy is returned.
BSTR AddString(BSTR* variable, const char* text) {
    if (!variable || !*variable) return nullptr;
    if (!text) return SysAllocStringByteLen(*variable, SysStringByteLen(*variable));
    // Joined before the old string is freed, since text may point into that same string.
    std::string joined = std::string(*variable) + text;
    SysFreeString(*variable);
    *variable = nullptr;
    return bstr_of(joined.data(), joined.size());
}

BSTR AddBinaryString(BSTR* variable, const BSTR data, int32_t count) {
    if (!variable || !*variable) return nullptr;
    if (!data) return SysAllocStringByteLen(*variable, SysStringByteLen(*variable));
    // A count above 0 is used as given, so data must hold at least that many bytes; 0 or less
    // takes the whole string.
    uint32_t n = count > 0 ? static_cast<uint32_t>(count) : SysStringByteLen(data);
    if (count <= 0 && n == 0) n = 0;
    std::string joined = bstr_text(*variable) + std::string(data, n);
    SysFreeString(*variable);
    *variable = nullptr;
    return bstr_of(joined.data(), joined.size());
}

// Joins two strings by writing them one after the other to a temporary file and reading that back.
// Both variables are freed and set to NULL only on success, even if count took just part of b.
BSTR AddHugeBinaryString(BSTR* a, BSTR* b, int32_t count, int16_t* error) {
    if (error) *error = 0;
    if (!a || !b || !*a) return nullptr;
    uint32_t len_a = SysStringByteLen(*a);
    uint32_t len_b = count > 0 ? static_cast<uint32_t>(count) : SysStringByteLen(*b);
    if (len_b > SysStringByteLen(*b)) len_b = SysStringByteLen(*b);  // never past b's bytes
    // A private file (created 0600 under a fresh name), so no other process can read or swap it.
    std::string name = create_temp_file(nullptr, ".TMP", 8, 0);
    if (name.empty()) return nullptr;
    struct statvfs v;
    std::string folder = name.substr(0, name.find_last_of('/') + 1);
    // Asks for room for both strings plus 10485760 bytes (10 MiB). The casts to 64 bits keep the
    // product and the sum from overflowing. If the free space cannot be read, the work goes on.
    if (statvfs(folder.c_str(), &v) == 0 &&
        static_cast<uint64_t>(v.f_bavail) * v.f_frsize < static_cast<uint64_t>(len_a) + len_b + 10485760u) {
        unlink(name.c_str());
        if (error) *error = 5;
        return nullptr;
    }
    FILE* f = fopen(name.c_str(), "wb");
    // An empty second string is not written at all, so its pointer may be NULL.
    bool written = f && fwrite(*a, 1, len_a, f) == len_a && (len_b == 0 || (*b && fwrite(*b, 1, len_b, f) == len_b));
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (f && fclose(f) != 0) written = false;
    if (!written) {
        unlink(name.c_str());
        return nullptr;
    }
    int16_t read_error = 0;
    std::string joined = read_file_bytes(name.c_str(), 0, &read_error);
    unlink(name.c_str());
    // A file that reads back shorter or longer than what was written counts as a failure as well.
    if (read_error || joined.size() != static_cast<size_t>(len_a) + len_b) {
        // The caller's strings stay as they were: nothing is lost on a failed read.
        if (error) *error = read_error ? read_error : 3;
        return nullptr;
    }
    SysFreeString(*a);
    *a = nullptr;
    SysFreeString(*b);
    *b = nullptr;
    return bstr_of(joined.data(), joined.size());
}

// ---- Counting ---------------------------------------------------------------------------------------------

int32_t WordCount(const char* text) {
    // Counts runs of word characters, so "state-of-the-art" is one word and "don't" is two.
    // WordList relies on a result of 0 for NULL text.
    if (empty(text)) return 0;
    int32_t n = 0;
    for (const char* p = text; *p;) {
        if (!word_char(p)) {
            p++;
            continue;
        }
        n++;
        while (*p && word_char(p)) p++;
    }
    return n;
}

// Counts bytes from 32 to 127 and tabs; line breaks and bytes above 127 are left out, so "a", a
// tab, "b" and a line feed give 3. Reading them as unsigned keeps high bytes from turning
// negative.
int32_t CharCount(const char* text) {
    if (!text) return 0;
    int32_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        if ((*p >= 32 && *p <= 127) || *p == '\t') n++;
    return n;
}

}  // namespace hubrix
