// strings.cpp -- heap strings, string arrays and the text toolkit.
#include "lib/strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Null and "" are treated alike here, so a guard built on this also keeps null away from the
// strlen and strchr calls that follow it.
inline bool empty_text(const char* s) { return s == nullptr || *s == '\0'; }

// Goes through unsigned char so that bytes above 127 stay positive and pass through unchanged;
// only a to z move, such as 97 to 65. The locale plays no part.
inline unsigned char fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 32) : u;
}

// strchr finds the terminator when asked for '\0', so without the first test the end of a text
// would count as a member of every set.
inline bool in_set(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

inline bool in_set_nocase(const char* set, char c) {
    if (c == '\0') return false;
    unsigned char f = fold(c);
    for (; *set; ++set)
        if (fold(*set) == f) return true;
    return false;
}

// ASCII-folded comparison of n bytes (no terminator checks: the caller knows both hold n).
inline bool equal_nocase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Positions handed to callers are 1-based, which leaves 0 free for "not found": index 0 becomes 1.
inline int pos(size_t index) { return static_cast<int>(index + 1); }

// Needs n readable bytes at s but no terminator there, so it can cut a field out of a longer text.
// The caller owns the block and must free it; null means out of memory.
char* copy_text(const char* s, size_t n) {
    char* p = static_cast<char*>(std::malloc(n + 1));
    if (p) {
        std::memcpy(p, s, n);
        p[n] = '\0';
    }
    return p;
}

// 0-based index of the first case-insensitive occurrence at or after start, or -1.
int64_t find_nocase_from(const char* text, size_t text_len, const char* find, size_t find_len,
                         size_t start) {
    // With 5 bytes of text and 2 to find, the last start tried is 3. A start beyond that skips the
    // loop and gives -1.
    if (find_len == 0 || find_len > text_len) return -1;
    for (size_t i = start; i + find_len <= text_len; ++i)
        if (equal_nocase(text + i, find, find_len)) return static_cast<int64_t>(i);
    return -1;
}

}  // namespace

// ---- Fixed buffers --------------------------------------------------------------------------------

char* strcpy_max(char* dest, const char* src, int64_t max) {
    // max counts characters without the terminator, so dest needs max + 1 bytes: "hello" with max
    // 3 writes "hel" and a '\0', 4 bytes in all.
    if (!dest || !src) return dest;
    // Must come before the cast below, which would turn a negative max into a huge size.
    if (max <= 0) {
        *dest = '\0';
        return dest;
    }
    size_t n = strnlen(src, static_cast<size_t>(max));
    std::memmove(dest, src, n);
    dest[n] = '\0';
    return dest;
}

// max limits what is taken from src, not the total length, so dest needs room for its old text
// plus max + 1. "ab" plus "cdef" with max 2 gives "abcd".
void strcat_max(char* dest, const char* src, int64_t max) {
    if (!dest || !src) return;
    char* end = dest + std::strlen(dest);
    if (max <= 0) return;
    // Measured before anything is written, because src may be dest itself and the copy then
    // overwrites the terminator that marks its end.
    size_t n = strnlen(src, static_cast<size_t>(max));
    std::memmove(end, src, n);
    end[n] = '\0';
}

// Can be lowered at run time, but raising it above MOXEL_MAX_VALUE has no effect, since
// within_limit tests against both.
size_t g_moxel_value_limit = MOXEL_MAX_VALUE;

namespace {
// True when a text of a + b bytes stays within the value limit (and the sum within size_t).
bool within_limit(size_t a, size_t b) {
    // The builtin returns true when the sum wraps, so a wrapped n is not compared with the limits.
    size_t n = 0;
    return !__builtin_add_overflow(a, b, &n) && n <= g_moxel_value_limit && n <= MOXEL_MAX_VALUE;
}
}  // namespace

// Allocates length characters plus a terminator, sets them all to fill and stores the block in
// *target, which the caller then owns. Null means a refused length or no memory.
char* makestr(char** target, int64_t length, char fill) {
    if (!target) return nullptr;
    // The pointer must be null on entry. Overwriting a live one would lose its block, so the
    // process ends here instead.
    if (*target) fatal_exit("makestr in != NULL", MOXEL_FATAL_EXIT);
    // The sign is tested first, as a negative length would turn into a huge unsigned value in the
    // cast.
    if (length < 0 || !within_limit(static_cast<uint64_t>(length), 0)) return nullptr;
    // A length of 0 still yields one fill character: fill 'x' gives "x" in a block of 2 bytes.
    size_t n = length == 0 ? 1 : static_cast<size_t>(length);
    char* p = static_cast<char*>(std::malloc(n + 1));
    if (p) {
        std::memset(p, fill, n);
        p[n] = '\0';
    }
    *target = p;
    return p;
}

// ---- Dynamic strings --------------------------------------------------------------------------------

char* append_dynamic(char** str, const char* text, int64_t n) {
    // Grows *str by text and updates the caller's pointer, since realloc may move the block. A
    // null *str starts a new string, and a null text changes nothing.
    if (!str) return nullptr;
    if (!text) return *str;
    // An n below 1 means the whole text; a positive n is an upper bound, and a shorter text ends
    // earlier.
    size_t add = n < 1 ? std::strlen(text) : strnlen(text, static_cast<size_t>(n));
    size_t old = *str ? std::strlen(*str) : 0;
    if (!within_limit(old, add)) return nullptr;  // refused: the string stays as it was
    // The text may be part of the string itself; the block can move under realloc.
    uintptr_t base = reinterpret_cast<uintptr_t>(*str), at = reinterpret_cast<uintptr_t>(text);
    // Compared as integers because ordering pointers into unrelated blocks is not defined by the
    // language. The end is included, so a pointer to the string's own terminator counts as inside.
    bool inside = *str && at >= base && at <= base + old;
    size_t offset = inside ? at - base : 0;
    char* p = static_cast<char*>(std::realloc(*str, old + add + 1));
    // realloc leaves the old block alive when it fails, so it is freed here. A null result
    // therefore has two meanings: with *str null the text is gone, with *str set the append was
    // refused and the text remains.
    if (!p) {
        std::free(*str);
        *str = nullptr;
        return nullptr;
    }
    // With *str "abcd" and text pointing at its "cd", offset is 2 and add is 2, so the bytes at 2
    // go to 4 and give "abcdcd". Reading through text itself would use the old block, which
    // realloc may have released.
    std::memmove(p + old, inside ? p + offset : text, add);
    p[old + add] = '\0';
    *str = p;
    return p;
}

// Appending '\0' leaves the visible text as it was, and the next append starts again at that
// terminator because the length comes from strlen.
char* append_char_dynamic(char** str, char c) {
    if (!str) return nullptr;
    size_t old = *str ? std::strlen(*str) : 0;
    if (!within_limit(old, 1)) return nullptr;  // refused: the string stays as it was
    // Two extra bytes: one for the character and one for the terminator.
    char* p = static_cast<char*>(std::realloc(*str, old + 2));
    if (!p) {
        std::free(*str);
        *str = nullptr;
        return nullptr;
    }
    p[old] = c;
    p[old + 1] = '\0';
    *str = p;
    return p;
}

// Clears the caller's pointer, so a second call does nothing. The result is null in every case.
char* free_dynamic(char** str) {
    if (str && *str) {
        std::free(*str);
        *str = nullptr;
    }
    return nullptr;
}

// ---- String arrays ----------------------------------------------------------------------------------

char** alloc_string_array(char*** array, int n, int64_t length) {
    // An n below 1 leaves *array alone. Otherwise *array is overwritten without being freed, so it
    // must not own anything on entry.
    if (!array) return nullptr;
    if (n < 1) return *array;
    // The zeroed slots matter: makestr ends the process when its target is not null. With a length
    // of 0 or less the slots simply stay null.
    char** a = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    if (a && length > 0) {
        for (int i = 0; i < n; ++i) {
            if (!makestr(&a[i], length, '\0')) {
                // Slot i is still null after the failed makestr, so only the slots before it hold
                // blocks to free.
                for (int j = 0; j < i; ++j) std::free(a[j]);
                std::free(a);
                a = nullptr;
                break;
            }
        }
    }
    *array = a;
    return a;
}

int append_string_array(char*** array, int count, const char* const* source, int n, int limit) {
    // Works in two ways. With a source it adds copies of n strings, up to limit; without one it
    // rebuilds the array with n more null slots. The result is the new count, and on failure the
    // old count with the array untouched.
    if (!array) return 0;
    if (n < 1 || count < 0) return count;
    // Summed in 64 bits so that the int additions below cannot overflow.
    if (static_cast<int64_t>(count) + n > INT32_MAX) return count;
    if (source) {
        // A limit of 0 means no limit, and a negative one refuses the append.
        if (limit < 0 || (limit > 0 && count >= limit)) return count;
        int new_count = count + n;
        // With count 3, n 4 and limit 5, new_count drops from 7 to 5 and only the first 2 source
        // strings are added.
        if (limit > 0 && limit < new_count) new_count = limit;
        int add = new_count - count;
        // Copies first, so that running out of memory leaves the array as it was.
        char** copies = static_cast<char**>(std::calloc(static_cast<size_t>(add), sizeof(char*)));
        if (!copies) return count;
        for (int i = 0; i < add; ++i) {
            // A null source entry is passed on as a null slot, left over from calloc, and does not
            // count as a failed copy.
            if (source[i] && !(copies[i] = copy_text(source[i], std::strlen(source[i])))) {
                for (int j = 0; j < i; ++j) std::free(copies[j]);
                std::free(copies);
                return count;
            }
        }
        char** a = static_cast<char**>(
            std::realloc(*array, static_cast<size_t>(new_count) * sizeof(char*)));
        if (!a) {
            for (int i = 0; i < add; ++i) std::free(copies[i]);
            std::free(copies);
            return count;
        }
        // Ownership of the strings moves into the array here, so only the temporary table is freed
        // afterwards, not what it points to.
        std::memcpy(a + count, copies, static_cast<size_t>(add) * sizeof(char*));
        std::free(copies);
        *array = a;
        return new_count;
    }
    if (!*array) return count;
    int new_count = count + n;
    // Here limit caps how many old strings survive, not the new size: count 5, n 2 and limit 3
    // give 7 slots, the first 3 filled and the other 4 null.
    int keep = (limit > 0 && limit < count) ? limit : count;
    char** a = static_cast<char**>(std::calloc(static_cast<size_t>(new_count), sizeof(char*)));
    if (!a) return count;
    char** old = *array;
    for (int i = 0; i < keep; ++i) {
        if (old[i] && !(a[i] = copy_text(old[i], std::strlen(old[i])))) {
            for (int j = 0; j < i; ++j) std::free(a[j]);
            std::free(a);
            return count;
        }
    }
    // Runs over count rather than keep, so that strings cut off by limit are released too. It
    // waits until all copies exist, which lets a failure above return with the old array whole.
    for (int i = 0; i < count; ++i) std::free(old[i]);
    std::free(old);
    *array = a;
    return new_count;
}

// Removes the first match only and does not keep the order, because the last string moves into the
// gap: removing "b" from a, b, c, d leaves a, d, c. Both *count and *array may change.
int remove_string_from_array(char*** array, int* count, const char* text, uint16_t nocase) {
    if (!array || !count) return count ? *count : 0;
    int n = *count;
    if (!*array || empty_text(text) || n < 1) return n;
    char** a = *array;
    int found = -1;
    for (int i = 0; i < n; ++i) {
        // Null slots are skipped, as neither comparison accepts null.
        if (a[i] && (nocase ? strcasecmp(a[i], text) : std::strcmp(a[i], text)) == 0) {
            found = i;
            break;
        }
    }
    if (found < 0) return n;
    std::free(a[found]);
    // When the match is the last entry, this copies the freed pointer onto itself; the smaller n
    // then puts that slot outside the array.
    a[found] = a[n - 1];
    --n;
    *count = n;
    // Handled apart from the shrink below, because what realloc does with a size of 0 depends on
    // the implementation.
    if (n == 0) {
        std::free(a);
        *array = nullptr;
        return 0;
    }
    char** shrunk = static_cast<char**>(std::realloc(a, static_cast<size_t>(n) * sizeof(char*)));
    if (shrunk) *array = shrunk;  // a failed shrink keeps the larger block, which is still valid
    return n;
}

// n must be the number of slots in the array. Null slots are fine, since free ignores null.
void free_string_array(char*** array, int n) {
    if (!array || !*array) return;
    char** a = *array;
    for (int i = 0; i < n; ++i) std::free(a[i]);
    std::free(a);
    *array = nullptr;
}

// ---- Process stop and hooks -----------------------------------------------------------------------

void fatal_exit(const char* msg, int code) {
    // Does not return. std::exit flushes stdout, so a message without a newline still gets out.
    if (!empty_text(msg)) std::fputs(msg, stdout);
    std::exit(code);
}

void checkheap(int32_t) {}

// ---- Character case -----------------------------------------------------------------------------------

int toupper_ascii(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
// Folds to upper case, as fold does: 'q' becomes 'Q', so compare results with upper-case letters.
// Values outside a to z come back unchanged.
int casefold_ascii(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
int tolower_ascii(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// ---- Positions of characters ----------------------------------------------------------------------

int strchr_pos(const char* text, char c) {
    // strchr would find the terminator for '\0' and report a position one past the text, so that
    // case is answered with 0 first.
    if (!text || c == '\0') return 0;
    const char* p = std::strchr(text, c);
    return p ? pos(static_cast<size_t>(p - text)) : 0;
}

int strchr_pos_nocase(const char* text, char c) {
    if (!text || c == '\0') return 0;
    unsigned char f = fold(c);
    for (const char* p = text; *p; ++p)
        if (fold(*p) == f) return pos(static_cast<size_t>(p - text));
    return 0;
}

// Bytes are read as signed, so 0xE9 matches a c of -23 and not 233. Values outside -128 to 127
// match nothing.
int strchr_pos_int(const char* text, int32_t c) {
    if (!text || c == 0) return 0;
    for (const char* p = text; *p; ++p)
        if (static_cast<int32_t>(static_cast<signed char>(*p)) == c)
            return pos(static_cast<size_t>(p - text));
    return 0;
}

// Unlike strchr_pos, a search for '\0' succeeds here and gives the length plus one: "abc" gives 4.
int strrchr_pos(const char* text, char c) {
    if (!text) return 0;
    const char* p = std::strrchr(text, c);  // finds the terminator for c == 0
    return p ? pos(static_cast<size_t>(p - text)) : 0;
}

int strpbrk_pos(const char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return 0;
    const char* p = std::strpbrk(text, set);
    return p ? pos(static_cast<size_t>(p - text)) : 0;
}

// Gives the 1-based position of the first member, not the count of characters before it as
// std::strcspn does: "a,b" with "," gives 2, and 0 means no member occurs.
int StrCSpan(const char* text, const char* set) { return strpbrk_pos(text, set); }

int first_of_set_pos(const char* text, const char* set) { return strpbrk_pos(text, set); }

int strpbrk_pos_nocase(const char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return 0;
    for (const char* p = text; *p; ++p)
        if (in_set_nocase(set, *p)) return pos(static_cast<size_t>(p - text));
    return 0;
}

int strrpbrk_pos(const char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return 0;
    // i is the 1-based position and also the result, so the unsigned counter can stop at 0 without
    // wrapping.
    for (size_t i = std::strlen(text); i > 0; --i)
        if (in_set(set, text[i - 1])) return static_cast<int>(i);
    return 0;
}

int strrpbrk_pos_nocase(const char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return 0;
    for (size_t i = std::strlen(text); i > 0; --i)
        if (in_set_nocase(set, text[i - 1])) return static_cast<int>(i);
    return 0;
}

// ---- Positions of texts ---------------------------------------------------------------------------

int instr(const char* text, const char* find) {
    // strstr would report an empty find as a match at the start; here it counts as not found.
    if (empty_text(text) || empty_text(find)) return 0;
    const char* p = std::strstr(text, find);
    return p ? pos(static_cast<size_t>(p - text)) : 0;
}

int InStrI(const char* text, const char* find) {
    if (empty_text(text) || empty_text(find)) return 0;
    int64_t i = find_nocase_from(text, std::strlen(text), find, std::strlen(find), 0);
    return i < 0 ? 0 : pos(static_cast<size_t>(i));
}

int rinstr(const char* text, const char* find) {
    if (empty_text(text) || empty_text(find)) return 0;
    size_t lt = std::strlen(text), lf = std::strlen(find);
    // Without this the unsigned lt - lf below would wrap and the scan would start far outside the
    // text.
    if (lf > lt) return 0;
    // Starts at the last position where find still fits. For ".b" in "a.b.c" that is 5 - 2 + 1 =
    // 4, and the scan goes down to the match at 2.
    for (size_t i = lt - lf + 1; i > 0; --i)
        if (std::memcmp(text + i - 1, find, lf) == 0) return static_cast<int>(i);
    return 0;
}

int rinstr_nocase(const char* text, const char* find) {
    if (empty_text(text) || empty_text(find)) return 0;
    size_t lt = std::strlen(text), lf = std::strlen(find);
    if (lf > lt) return 0;
    for (size_t i = lt - lf + 1; i > 0; --i)
        if (equal_nocase(text + i - 1, find, lf)) return static_cast<int>(i);
    return 0;
}

// ---- Lengths and counts ---------------------------------------------------------------------------

int64_t strlen_max(const char* text, int64_t max) {
    // Reads at most max bytes, so the text needs no terminator within that range.
    if (!text || max <= 0) return 0;
    return static_cast<int64_t>(strnlen(text, static_cast<size_t>(max)));
}

int64_t strlen_limit(const char* text, int64_t max) { return strlen_max(text, max); }

int count_char(const char* text, char c) {
    if (!text || c == '\0') return 0;
    int n = 0;
    for (; *text; ++text)
        if (*text == c) ++n;
    return n;
}

int count_chars_in_set(const char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return 0;
    bool backslash = std::strchr(set, '\\') != nullptr;
    int n = 0;
    for (const char* p = text; *p; ++p) {
        if (!in_set(set, *p)) continue;
        ++n;
        // If the set holds a backslash, a doubled one counts once, as in escaped text: two in a
        // row add 1 and three add 2.
        if (backslash && p[0] == '\\' && p[1] == '\\') ++p;
    }
    return n;
}

int count_chars_in_set_nocase(const char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return 0;
    int n = 0;
    for (const char* p = text; *p; ++p)
        if (in_set_nocase(set, *p)) ++n;
    return n;
}

// Compares totals only, not order, so ")(" gives 0 just as "()" does. A positive result means more
// opening than closing ones. Only the first character of open and close is used.
int MatchBrackets(const char* text, const char* open, const char* close) {
    if (empty_text(text) || !open || !close) return 0;
    return count_char(text, open[0]) - count_char(text, close[0]);
}

int bracket_match(const char* text, char open, char close) {
    // Expects the text to start with the opening bracket. The results are the 1-based position of
    // its partner, -1 when it is not closed, -3 for no text and -4 when both brackets are the same
    // character.
    if (empty_text(text)) return -3;
    if (open == close) return -4;
    int64_t depth = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == open)
            ++depth;
        else if (*p == close)
            --depth;
        // "(a(b)c)" reaches depth 2, falls back to 0 at the last character and gives 7. A text
        // starting with anything but open is below 1 at once and gives 1.
        if (depth < 1) return pos(static_cast<size_t>(p - text));
    }
    return -1;
}

// Walks like bracket_match but stops only at exactly 0, so a closing bracket in front does not end
// the scan: ")(" gives 2 here and 1 there. Empty and unclosed texts both give 0.
int bracket_end(const char* text, char open, char close) {
    if (empty_text(text)) return 0;
    int64_t depth = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == open)
            ++depth;
        else if (*p == close)
            --depth;
        if (depth == 0) return pos(static_cast<size_t>(p - text));
    }
    return 0;
}

// Depth is tested only at a closing bracket, so text before the first opening one is passed over:
// "f(a(b))" gives a pointer to the final bracket. The result points into text and lasts only as
// long as it does.
const char* find_closing(const char* text, char open, char close) {
    int64_t depth = 0;
    for (const char* p = text; p && *p; ++p) {
        if (*p == open)
            ++depth;
        else if (*p == close && --depth == 0)
            return p;
    }
    return nullptr;
}

int is_operator_char(const char* text) {
    return text && in_set("+-/*%!~&|^<>?=", *text) ? 1 : 0;
}

// Copies the part of text in front of the first character found in set, or all of it when none
// occurs or set is null. The caller must provide room for that part and a terminator.
char* copy_until_any(char* out, const char* text, const char* set, int64_t max) {
    if (!out) return out;
    if (!text) {
        *out = '\0';
        return out;
    }
    size_t n = set ? std::strcspn(text, set) : std::strlen(text);
    // A max of 0 or less means no cap here, whereas strcpy_max takes it as an empty result.
    if (max > 0 && n > static_cast<uint64_t>(max)) n = static_cast<size_t>(max);
    std::memmove(out, text, n);
    out[n] = '\0';
    return out;
}

// ---- Trimming and deleting in place ---------------------------------------------------------------

char* ltrim_set(char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return text;
    size_t skip = std::strspn(text, set);
    // The rest is moved to the front instead of returning a pointer further in, so the caller can
    // still free the same pointer. The + 1 takes the terminator along.
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

char* rtrim_set(char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return text;
    size_t n = std::strlen(text);
    while (n > 0 && in_set(set, text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

// Answers null for a null text or set, while the two halves hand the text back. Trimming the right
// end first leaves fewer bytes for the left trim to move.
char* trim_set(char* text, const char* set) {
    if (!text || !set) return nullptr;
    rtrim_set(text, set);
    return ltrim_set(text, set);
}

void ltrim_char(char* text, char c) {
    if (empty_text(text) || c == '\0') return;
    // c is not '\0' from here on, so the terminator stops the loop even when the whole text
    // consists of c.
    size_t skip = 0;
    while (text[skip] == c) ++skip;
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void rtrim_char(char* text, char c) {
    if (empty_text(text) || c == '\0') return;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == c) --n;
    text[n] = '\0';
}

char* remove_first_if_in(char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return text;
    // strlen(text) bytes starting at index 1 are the remaining characters and the terminator.
    if (in_set(set, text[0])) std::memmove(text, text + 1, std::strlen(text));
    return text;
}

char* remove_last_if_in(char* text, const char* set) {
    if (empty_text(text) || empty_text(set)) return text;
    size_t n = std::strlen(text);
    if (in_set(set, text[n - 1])) text[n - 1] = '\0';
    return text;
}

// Shifts the text left by n and pads the end, so the length stays the same: "abcdef" with n 2 and
// fill '*' becomes "cdef**". An n greater than the length changes nothing, and a fill of '\0'
// really shortens the text.
char* delete_left(char* text, int64_t n, char fill) {
    if (empty_text(text) || n < 1) return text;
    size_t len = std::strlen(text);
    if (static_cast<uint64_t>(n) > len) return text;
    size_t k = static_cast<size_t>(n);
    std::memmove(text, text + k, len - k);
    std::memset(text + len - k, fill, k);
    text[len] = '\0';
    return text;
}

// Halves runs instead of reducing them to one character: four in a row become two, and three also
// become two, since the third has no partner.
char* collapse_char(char* text, char c) {
    if (empty_text(text)) return text;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        *out++ = *in;
        if (*in == c && in[1] == c) ++in;  // drop the second of the pair
    }
    *out = '\0';
    // Points at the new terminator, not at the start, so its distance from text is the new length.
    return out;
}

char* replace_char(char* text, char from, char to) {
    if (!text || from == '\0') return text;
    for (char* p = text; *p; ++p)
        if (*p == from) *p = to;
    return text;
}

char* replace_chars(char* text, const char* set, char replacement) {
    if (empty_text(text) || empty_text(set)) return text;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        // A replacement of '\0' drops the matching characters. out cannot overtake in, so no
        // unread character is overwritten.
        if (!in_set(set, *in))
            *out++ = *in;
        else if (replacement != '\0')
            *out++ = replacement;
    }
    *out = '\0';
    return text;
}

// ---- Replacing texts ------------------------------------------------------------------------------

char* replace_first_in_place(char* buffer, int64_t size, const char* find, const char* replacement) {
    // Finds without regard to ASCII case, and size is the whole buffer including its terminator.
    // Null means no match, no room or no terminator; an empty find or replacement returns the
    // buffer unchanged.
    if (!buffer) return nullptr;
    if (empty_text(find) || empty_text(replacement) || size < 1) return buffer;
    size_t cap = static_cast<size_t>(size);
    size_t lt = strnlen(buffer, cap);
    if (lt >= cap) return nullptr;  // no terminator inside the buffer: nothing safe to do
    size_t lf = std::strlen(find), lr = std::strlen(replacement);
    int64_t at = find_nocase_from(buffer, lt, find, lf, 0);
    if (at < 0) return nullptr;
    size_t p = static_cast<size_t>(at);
    if (lr <= lf) {
        std::memcpy(buffer + p, replacement, lr);
        std::memmove(buffer + p + lr, buffer + p + lf, lt - p - lf + 1);
    } else {
        // The new length must stay below cap to leave room for the terminator: "abcd" growing by 1
        // fits a size of 6 but not one of 5.
        if (lt + (lr - lf) >= cap) return nullptr;
        // The tail has to move before the replacement is written, or the longer replacement would
        // overwrite its first bytes.
        std::memmove(buffer + p + lr, buffer + p + lf, lt - p - lf + 1);
        std::memcpy(buffer + p, replacement, lr);
    }
    return buffer;
}

char* replace_first_checked(char* buffer, int64_t size, const char* find, const char* replacement) {
    if (!buffer || !find || !replacement || size < 1) return nullptr;
    size_t cap = static_cast<size_t>(size);
    size_t lt = strnlen(buffer, cap);
    if (lt >= cap) return nullptr;
    size_t lf = std::strlen(find), lr = std::strlen(replacement);
    // Tested before the search, so a replacement that would not fit gives null whether or not find
    // occurs.
    if (lr > lf && lt + (lr - lf) >= cap) return nullptr;
    return replace_first_in_place(buffer, size, find, replacement);
}

int64_t replace_first_alloc(char** text, const char* find, const char* replacement) {
    // Returns the new length, or 0 when nothing was replaced. The two cannot be confused, because
    // the replacement is not empty and so neither is the result.
    if (!text || empty_text(*text) || empty_text(find) || empty_text(replacement)) return 0;
    size_t lt = std::strlen(*text), lf = std::strlen(find), lr = std::strlen(replacement);
    if (lr > lf) {
        if (!within_limit(lt, lr - lf)) return 0;
        // A fresh block for the grown text, made even when find does not occur.
        char* copy = static_cast<char*>(std::malloc(lt + (lr - lf) + 1));
        if (!copy) return 0;
        std::memcpy(copy, *text, lt + 1);
        // From here old pointers into the text are dead, even if the call ends up returning 0, so
        // callers must read *text again. For the same reason find and replacement must not point
        // into the text.
        std::free(*text);
        *text = copy;
    }
    int64_t at = find_nocase_from(*text, lt, find, lf, 0);
    if (at < 0) return 0;
    char* s = *text;
    size_t p = static_cast<size_t>(at);
    // Moving the tail first works for a longer and a shorter replacement, which then fills exactly
    // the gap of lr bytes. The + 1 moves the terminator too.
    std::memmove(s + p + lr, s + p + lf, lt - p - lf + 1);
    std::memcpy(s + p, replacement, lr);
    return static_cast<int64_t>(lt + lr - lf);
}

namespace {

// Growable byte block; false when memory runs out.
struct grow_text {
    // There is no destructor, so whoever uses the struct must free p or pass it on. A failed
    // reserve leaves p and len as they were.
    char* p = nullptr;
    size_t len = 0;
    size_t cap = 0;

    bool reserve(size_t extra) {
        if (len + extra <= cap) return true;
        // At len equal to the limit, an extra of 1 is checked as 0 and passes, so the terminator
        // does not count towards the value.
        if (!within_limit(len, extra - (extra > 0))) return false;  // room for a terminator kept
        // Doubling from 64 keeps the number of reallocations low: a first request for 100 bytes
        // gets 128.
        size_t nc = cap ? cap : 64;
        while (nc < len + extra) nc *= 2;
        char* g = static_cast<char*>(std::realloc(p, nc));
        if (!g) return false;
        p = g;
        cap = nc;
        return true;
    }
    bool put(const char* s, size_t n) {
        if (n == 0) return true;
        if (!reserve(n)) return false;
        std::memcpy(p + len, s, n);
        len += n;
        return true;
    }
};

}  // namespace

// Ignores ASCII case and builds the result in a new block, swapping it in only once complete.
// Except for a null text argument, the result is the current *text, so it does not tell whether
// anything changed.
char* replace_all_alloc(char** text, const char* find, const char* replacement) {
    if (!text || empty_text(*text) || empty_text(find) || empty_text(replacement)) {
        return text ? *text : nullptr;
    }
    const char* src = *text;
    size_t lt = std::strlen(src), lf = std::strlen(find), lr = std::strlen(replacement);
    if (find_nocase_from(src, lt, find, lf, 0) < 0) return *text;
    grow_text out;
    bool ok = true;
    if (find_nocase_from(replacement, lr, find, lf, 0) >= 0) {
        // Rescanning would replace inside the replacement for ever: every occurrence of the
        // original text is replaced once, left to right.
        size_t from = 0;
        // With "aXa", find "a" and replacement "ba" the result is "baXba": from moves past each
        // match in the source, and the inserted text is not searched.
        for (int64_t at; ok && (at = find_nocase_from(src, lt, find, lf, from)) >= 0;) {
            size_t p = static_cast<size_t>(at);
            ok = out.put(src + from, p - from) && out.put(replacement, lr);
            from = p + lf;
        }
        // The + 1 brings the source's terminator along, so this branch needs no separate one.
        ok = ok && out.put(src + from, lt - from + 1);
    } else {
        // Same result as replacing the first occurrence until none is left, in one pass: the
        // output never holds an occurrence, and a replacement goes back in front of the input,
        // so the next occurrence found is always the first of the whole text.
        grow_text pending;  // characters to read before the rest of src, last one first
        size_t i = 0;
        // A one-byte test that spares the full comparison for characters that cannot end a match.
        const unsigned char last = fold(find[lf - 1]);
        while (ok) {
            char c;
            if (pending.len > 0)
                c = pending.p[--pending.len];
            else if (i < lt)
                c = src[i++];
            else
                break;
            ok = out.put(&c, 1);
            // For "aab" with "ab" replaced by "b", the output reaches "aab", drops to "a" and
            // reads "b" back from pending. That forms "ab" again, so it is replaced once more and
            // the result is "b".
            if (ok && fold(c) == last && out.len >= lf &&
                equal_nocase(out.p + out.len - lf, find, lf)) {
                out.len -= lf;
                // Room for the whole replacement is made once, so the loop can store directly. It
                // goes in from its end because pending is read from the back: "xy" is stored as y,
                // x and read as x, y.
                ok = pending.reserve(lr);
                for (size_t k = lr; ok && k > 0; --k) pending.p[pending.len++] = replacement[k - 1];
            }
        }
        std::free(pending.p);
        char nul = '\0';
        ok = ok && out.put(&nul, 1);
    }
    if (!ok) {  // out of memory: the text stays as it was
        std::free(out.p);
        return *text;
    }
    // src is this same block, so it can be released only after the output has been finished.
    std::free(*text);
    *text = out.p;
    return out.p;
}

// Unlike replace_all_alloc it respects case, accepts an empty replacement, which deletes the
// matches, and does not search its own output: "aaa" with "aa" replaced by "a" gives "aa".
char* replaces_all_dynamic(char** text, const char* find, const char* replacement) {
    if (!text || !*text || !replacement || empty_text(find)) return text ? *text : nullptr;
    const char* src = *text;
    size_t lf = std::strlen(find), lr = std::strlen(replacement);
    size_t lt = std::strlen(src);
    const char* end = src + lt;
    // memmem with the known length: strstr would measure the rest again on each call.
    auto next = [&](const char* from) {
        return static_cast<const char*>(memmem(from, static_cast<size_t>(end - from), find, lf));
    };
    // A first pass counts the matches so that the result can be allocated at its exact size. Both
    // passes continue behind each match and so find the same places.
    size_t count = 0;
    for (const char* p = next(src); p; p = next(p + lf)) ++count;
    if (count == 0) return *text;
    size_t grow = 0;
    if (lr > lf && (__builtin_mul_overflow(count, lr - lf, &grow) || !within_limit(lt, grow)))
        return *text;  // refused: the text stays as it was
    // Subtracting first cannot go below zero, because matches do not overlap. "a-b-c" with "-"
    // replaced by "::" gives 5 - 2 + 4 = 7.
    size_t out_len = lt - count * lf + count * lr;
    char* out = static_cast<char*>(std::malloc(out_len + 1));
    if (!out) return *text;
    char* w = out;
    const char* r = src;
    for (const char* p = next(r); p; p = next(r)) {
        std::memcpy(w, r, static_cast<size_t>(p - r));
        w += p - r;
        std::memcpy(w, replacement, lr);
        w += lr;
        r = p + lf;
    }
    // Copies what follows the last match together with the terminator.
    std::strcpy(w, r);
    std::free(*text);
    *text = out;
    return out;
}

char* replace_all(char* buffer, const char* find, const char* replacement, int nocase) {
    if (empty_text(buffer) || empty_text(find) || empty_text(replacement)) return buffer;
    size_t lf = std::strlen(find), lr = std::strlen(replacement);
    // The caller's buffer has no stated size, so a longer replacement is refused and the result
    // can only stay equal or shrink.
    if (lr > lf) return buffer;
    size_t lt = std::strlen(buffer);
    // The zeroed block supplies the terminator: at most lt bytes are written, so the byte at w is
    // still '\0' when the result is copied back.
    char* scratch = static_cast<char*>(std::calloc(lt + 1, 1));
    if (!scratch) return buffer;
    char* w = scratch;
    size_t i = 0;
    while (i < lt) {
        bool hit = i + lf <= lt &&
                   (nocase ? equal_nocase(buffer + i, find, lf) : std::memcmp(buffer + i, find, lf) == 0);
        if (hit) {
            std::memcpy(w, replacement, lr);
            w += lr;
            i += lf;
        } else {
            *w++ = buffer[i++];
        }
    }
    std::memcpy(buffer, scratch, static_cast<size_t>(w - scratch) + 1);
    std::free(scratch);
    return buffer;
}

// ---- Sorting ------------------------------------------------------------------------------------------

int cmp_str_asc(const void* a, const void* b) {
    // qsort passes pointers to the slots, not the strings, hence the extra dereference. Null slots
    // are not allowed, as strcmp would read through them.
    return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}
// Swapping the arguments reverses the order without a second comparison to maintain.
int cmp_str_desc(const void* a, const void* b) { return cmp_str_asc(b, a); }
int cmp_stri_asc(const void* a, const void* b) {
    return strcasecmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}
int cmp_stri_desc(const void* a, const void* b) { return cmp_stri_asc(b, a); }

// An order of 1 sorts upwards and any other value downwards. qsort promises no order among equals,
// so with nocase set "a" and "A" may end up either way round.
void sort_strings(char** array, int count, int order, int nocase) {
    if (!array || count < 2) return;
    int (*cmp)(const void*, const void*) = order == 1 ? (nocase ? cmp_stri_asc : cmp_str_asc)
                                                      : (nocase ? cmp_stri_desc : cmp_str_desc);
    std::qsort(array, static_cast<size_t>(count), sizeof(char*), cmp);
}

// ---- Splitting ------------------------------------------------------------------------------------

namespace {

// Collects fields for the splitters: grows its array, tolerates running out of memory by keeping
// what was filled.
struct field_list {
    // failed stays set once an allocation fails, so later fields are refused and what is kept is
    // an unbroken run from the first field, without gaps.
    char** a = nullptr;
    int n = 0;
    int cap = 0;
    bool failed = false;

    bool reserve_one() {
        if (failed) return false;
        if (n < cap) return true;
        int nc = cap ? cap * 2 : 8;
        char** g = static_cast<char**>(std::realloc(a, static_cast<size_t>(nc) * sizeof(char*)));
        if (!g) {
            failed = true;
            return false;
        }
        a = g;
        cap = nc;
        return true;
    }
    // A null slot marks an empty field, in contrast to add with a length of 0, which stores an
    // allocated "".
    void add_null() {
        if (reserve_one()) a[n++] = nullptr;
    }
    void add(const char* s, size_t len) {
        if (!reserve_one()) return;
        char* c = copy_text(s, len);
        if (!c) {
            failed = true;
            return;
        }
        a[n++] = c;
    }
    // Hands the array and its strings to the caller, who can release them with free_string_array
    // and the returned count. Without fields the caller gets null and 0.
    int finish(char*** out) {
        if (n == 0) {
            std::free(a);
            a = nullptr;
        }
        *out = a;
        return n;
    }
};

// Splits at a whole delimiter text. "a,,b," at "," gives a, "" and b with keep_empty, and a and b
// without it. *array is reset without being freed, so it must not own anything on entry.
int split_by_text(const char* text, char*** array, const char* delimiter, bool keep_empty,
                  bool nocase) {
    if (!array) return 0;
    *array = nullptr;
    if (empty_text(text) || empty_text(delimiter)) return 0;
    size_t lt = std::strlen(text), ld = std::strlen(delimiter);
    field_list f;
    size_t start = 0;
    for (;;) {
        int64_t at;
        if (nocase) {
            at = find_nocase_from(text, lt, delimiter, ld, start);
        } else {
            // memmem with the known length: strstr would measure the rest again on each call.
            const void* p = memmem(text + start, lt - start, delimiter, ld);
            at = p ? static_cast<const char*>(p) - text : -1;
        }
        if (at < 0) break;
        size_t len = static_cast<size_t>(at) - start;
        if (len > 0 || keep_empty) f.add(text + start, len);
        start = static_cast<size_t>(at) + ld;
    }
    // Text after the last delimiter, or all of it when none occurs. A delimiter at the very end
    // adds no empty field, even with keep_empty.
    if (start < lt) f.add(text + start, lt - start);
    return f.finish(array);
}

}  // namespace

// Treats a run of delimiters as one. Those in front leave a single null slot at index 0 and those
// at the end leave nothing: ",,a,,b," gives null, a, b.
int split_tokens(const char* text, char*** array, const char* delimiters) {
    if (!array) return 0;
    *array = nullptr;
    if (empty_text(text)) return 0;
    // An empty set matches no character, so null delimiters make the whole text one field.
    const char* set = delimiters ? delimiters : "";
    field_list f;
    const char* p = text;
    if (in_set(set, *p)) {
        f.add_null();
        p += std::strspn(p, set);
    }
    while (*p) {
        size_t len = std::strcspn(p, set);
        f.add(p, len);
        p += len;
        p += std::strspn(p, set);
    }
    return f.finish(array);
}

// Each delimiter ends a field and empty fields become null slots: "a,,b," gives a, null, b, null.
// An empty but non-null text therefore yields one null slot and a count of 1.
int split_chars(const char* text, char*** array, const char* delimiters) {
    if (!array) return 0;
    *array = nullptr;
    if (!text) return 0;
    const char* set = delimiters ? delimiters : "";
    field_list f;
    const char* p = text;
    for (;;) {
        size_t len = std::strcspn(p, set);
        if (len)
            f.add(p, len);
        else
            f.add_null();
        p += len;
        // Tested after the field is stored, so that a delimiter at the end still produces its
        // empty last field.
        if (!*p) break;
        ++p;
    }
    return f.finish(array);
}

int split_string(const char* text, char*** array, const char* delimiter, int keep_empty) {
    return split_by_text(text, array, delimiter, keep_empty != 0, false);
}

int split_string_nocase(const char* text, char*** array, const char* delimiter) {
    return split_by_text(text, array, delimiter, false, true);
}

int split_strtok(const char* text, char*** array, const char* delimiters) {
    if (!array) return 0;
    *array = nullptr;
    if (empty_text(text)) return 0;
    // strtok_r writes terminators into the text it splits, so it works on a private copy. The
    // fields are copied again, which lets this one be freed at the end.
    char* copy = copy_text(text, std::strlen(text));
    if (!copy) return 0;
    field_list f;
    char* save = nullptr;
    const char* set = delimiters ? delimiters : "";
    for (char* t = strtok_r(copy, set, &save); t; t = strtok_r(nullptr, set, &save))
        f.add(t, std::strlen(t));
    std::free(copy);
    // Gives up everything when memory runs out, whereas the other splitters return the fields
    // collected so far.
    if (f.failed) {
        free_string_array(&f.a, f.n);
        return 0;
    }
    return f.finish(array);
}

// Needs *array to be null on entry and returns 0 otherwise. The comma is fixed, since the
// separator argument is not read. Empty fields are dropped: a,"b,c",,d gives a, then b,c as one
// field, then d.
int split_csv(const char* line, char*** array, const char* /*separator*/, int max_fields) {
    if (!array || *array) return 0;
    if (empty_text(line)) return 0;
    // As large as the whole line, so no field can outgrow it, however the quotes fall.
    char* field = static_cast<char*>(std::malloc(std::strlen(line) + 1));
    if (!field) return 0;
    field_list f;
    size_t len = 0;
    bool quoted = false;
    for (const char* p = line;; ++p) {
        char c = *p;
        // The terminator ends a field even inside an open quote. Line breaks separate fields only
        // outside quotes; inside they are dropped and the text on both sides is joined.
        if (c == '\0' || (!quoted && (c == ',' || c == '\r' || c == '\n'))) {
            if (len > 0) {
                f.add(field, len);
                // A max_fields below 1 means no limit. Only stored fields count towards it, and
                // the rest of the line is then left unread.
                if (max_fields >= 1 && f.n >= max_fields) break;
            }
            len = 0;
            if (c == '\0') break;
        } else if (c == '"') {
            // Quotes only switch the mode and are not stored, so a doubled quote switches twice
            // and leaves nothing in the field.
            quoted = !quoted;
        } else if (c != '\r' && c != '\n') {
            field[len++] = c;
        }
    }
    std::free(field);
    return f.finish(array);
}
