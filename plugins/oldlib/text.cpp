// text.cpp -- the older library build's text routines: copies, searches, tests, edits, hex texts.
#include "plugins/oldlib/text.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace oldlib {

namespace {

bool empty(const char* s) { return !s || !*s; }
// Folds only the 26 ASCII capitals, whatever the locale; other values, bytes above 127 included,
// come back unchanged.
int lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
bool blank(char c) { return c == ' ' || c == '\t'; }
// Lengths are capped at 0x7fffffff, so a longer text gives the largest int and not a negative
// number. The position routines below count on this when they compare a start with the length.
int len32(const char* s) {
    size_t n = std::strlen(s);
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}
// Counts 16-bit units up to the zero unit, so a character stored as a surrogate pair counts as
// two.
int wlen(const char16_t* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}
// The comparison ends at a terminator, so a search may try find close to the end of text without
// reading past it.
bool match_nocase(const char* at, const char* find, size_t n) { return strncasecmp(at, find, n) == 0; }

// Replaces the routine's last held text by text (which may be NULL).
char* hold(char** slot, char* text) {
    // The slot owns the text: callers get a pointer that is good only until the next hold on the
    // same slot, and must not free it. The new text has to be a different block from the one held.
    std::free(*slot);
    *slot = text;
    return text;
}

}  // namespace

// ---- Copying, lengths and single characters ---------------------------------------------------
int copy_n(char* dst, const char* src, int max) {
    if (!dst || !src) return 0;
    int i = 0;
    // Stops at max characters or at the end of src, whichever comes first, and copies no
    // terminator. The count returned is where one would go, which is how strcpy_max_end closes its
    // text. A max of 0 or less copies nothing.
    for (; i < max && src[i]; ++i) dst[i] = src[i];
    return i;
}

char* strdup_plain(const char* text) { return text ? strdup(text) : nullptr; }

// The count includes the terminator: copying "abc" returns 4.
int strcpy_count(char* dst, const char* src) {
    if (!dst || !src) return 0;
    size_t n = std::strlen(src) + 1;
    std::memcpy(dst, src, n);
    return static_cast<int>(n);
}

// dst needs room for max + 1 characters, since the terminator comes on top of max. The result
// points at that terminator, so a further copy can start right there.
char* strcpy_max_end(char* dst, const char* src, int max) {
    if (!dst || !src) return dst;
    int i = copy_n(dst, src, max);
    dst[i] = '\0';
    return dst + i;
}

char* strncpy_plain(char* dst, const char* src, int max) {
    copy_n(dst, src, max);
    return dst;
}

// Like strcpy_max_end this needs max + 1 units in dst, but it returns the start of dst, not the
// end.
char16_t* wcscpy_max(char16_t* dst, const char16_t* src, int max) {
    if (!dst || !src) return dst;
    int i = 0;
    for (; i < max && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

char* strncat_end(char* dst, const char* src, int max) {
    if (!dst) return dst;
    char* end = dst + std::strlen(dst);
    return src ? end + copy_n(end, src, max) : end;
}

// The bytes go over the old terminator and no new one is written. The returned end is where the
// caller appends the next piece or closes the text.
char* strcat_end(char* dst, const char* src) {
    if (!dst) return dst;
    char* end = dst + std::strlen(dst);
    if (!src) return end;
    size_t n = std::strlen(src);
    std::memcpy(end, src, n);
    return end + n;
}

// A NULL *s starts a new text. The old length comes from strlen, so a zero byte among bytes
// appended earlier hides what follows it, and the next append overwrites from there. bytes must
// not point into *s, because realloc may move or release that block before the copy. When memory
// runs out the old text is returned, so the result alone does not show that nothing was added.
char* append_bytes_dynamic(char** s, const char* bytes, int n) {
    if (!s) return nullptr;
    if (!bytes || n < 0) return *s;
    size_t old = *s ? std::strlen(*s) : 0;
    char* grown = static_cast<char*>(std::realloc(*s, old + static_cast<size_t>(n) + 1));
    if (!grown) return *s;  // the old text stays the caller's
    std::memcpy(grown + old, bytes, static_cast<size_t>(n));
    grown[old + static_cast<size_t>(n)] = '\0';
    *s = grown;
    return grown;
}

int strlen_safe(const char* text) { return empty(text) ? 0 : len32(text); }
int strlen_nonnull(const char* text) { return text ? len32(text) : 0; }

// The one buffer is shared by all callers, so each call overwrites the text returned by the one
// before.
char* char_text_static(char c) {
    static char buffer[2];
    return char_text(c, buffer);
}

char* char_text(char c, char* out) {
    if (!out) return out;
    out[0] = c;
    out[1] = '\0';
    return out;
}

// ---- Searching --------------------------------------------------------------------------------
int instr_from(const char* text, const char* find, int start) {
    if (empty(text) || empty(find)) return 0;
    if (start < 1) start = 1;
    // This test comes before the pointer is formed, so text + start - 1 never lies beyond the
    // text. Positions are 1-based and 0 means not found: "abcabc" with "bc" from 3 gives 5.
    if (start > len32(text)) return 0;
    const char* hit = std::strstr(text + start - 1, find);
    return hit ? static_cast<int>(hit - text) + 1 : 0;
}

int instr_from_cs(const char* text, const char* find, int start) {
    // The order of these two tests matters: an empty find answers 1 even when text is empty or
    // NULL, where instr_from answers 0.
    if (empty(find)) return 1;
    if (empty(text)) return 0;
    if (start < 1) start = 1;
    int n = len32(text);
    if (start > n || n < len32(find)) return 0;
    const char* hit = std::strstr(text + start - 1, find);
    return hit ? static_cast<int>(hit - text) + 1 : 0;
}

int InStrI_empty_one(const char* text, const char* find) {
    if (empty(find)) return 1;
    if (empty(text)) return 0;
    size_t n = std::strlen(find);
    for (const char* p = text; *p; ++p)
        if (match_nocase(p, find, n)) return static_cast<int>(p - text) + 1;
    return 0;
}

// The whole match must lie within the first max characters, not just its start. "cd" in "abcdef"
// is found at 3 with max 4, but with max 3 the last place tried is 2 and the result is 0.
int instr_nocase_max(const char* text, const char* find, int max) {
    if (empty(find)) return 1;
    if (empty(text)) return 0;
    int n = len32(find), limit = len32(text);
    if (max < limit) limit = max;
    for (int i = 0; i + n <= limit; ++i)
        if (match_nocase(text + i, find, static_cast<size_t>(n))) return i + 1;
    return 0;
}

int rinstr_nocase_max(int max, const char* text, const char* find) {
    if (empty(text) || empty(find)) return 0;
    int n = len32(find), limit = len32(text);
    if (max < limit) limit = max;
    // Starts at the last place where find still fits inside limit and walks back, so the first hit
    // is the rightmost. "ab" in "ababab" with max 5 tries index 3, then hits at index 2 and
    // returns 3. A find longer than limit makes i negative at once and gives 0.
    for (int i = limit - n; i >= 0; --i)
        if (match_nocase(text + i, find, static_cast<size_t>(n))) return i + 1;
    return 0;
}

int find_n(const char* buffer, int length, const char* pattern, int pattern_length) {
    if (!buffer || !pattern || length < 1 || pattern_length < 1) return 0;
    // strncmp stops where both sides have a zero byte, so a pattern is compared only up to its
    // first zero byte. A pattern longer than the buffer makes the limit negative, and the loop
    // does not run.
    for (int i = 0; i <= length - pattern_length; ++i)
        if (std::strncmp(buffer + i, pattern, static_cast<size_t>(pattern_length)) == 0) return i + 1;
    return 0;
}

int find_n_nocase(const char* buffer, int length, const char* pattern, int pattern_length) {
    if (!buffer || !pattern || length < 1 || pattern_length < 1) return 0;
    for (int i = 0; i <= length - pattern_length; ++i)
        if (match_nocase(buffer + i, pattern, static_cast<size_t>(pattern_length))) return i + 1;
    return 0;
}

// An empty text has length 0, which find_n_nocase turns down, so the result is 0 here and not the
// 1 that some of the searches above give.
int find_text_nocase(const char* buffer, int length, const char* text) {
    if (!text) return 0;
    return find_n_nocase(buffer, length, text, len32(text));
}

int strchr_pos_from(const char* text, char c, int start) {
    // A zero c is refused because strchr would find the terminator and report a position one past
    // the text.
    if (empty(text) || c == '\0') return 0;
    if (start < 1) start = 1;
    if (start > len32(text)) return 0;
    const char* hit = std::strchr(text + start - 1, c);
    return hit ? static_cast<int>(hit - text) + 1 : 0;
}

int strchr_pos_int_from(const char* text, int c, int start) {
    // Tested before text is looked at, so a zero c gives 1 even for a NULL text.
    if (c == 0) return 1;
    if (empty(text)) return 0;
    if (start < 1) start = 1;
    int n = len32(text);
    if (start > n) return 0;
    // Characters are compared by their signed value: the byte 0xE9 matches c = -23 and not 233.
    for (int i = start - 1; i < n; ++i)
        if (static_cast<int>(static_cast<signed char>(text[i])) == c) return i + 1;
    return 0;
}

int wcschr_pos_from(const char16_t* text, char16_t c, int start) {
    if (!text || !*text || c == 0) return 0;
    if (start < 1) start = 1;
    int n = wlen(text);
    for (int i = start - 1; i < n; ++i)
        if (text[i] == c) return i + 1;
    return 0;
}

int wcsinstr(const char16_t* text, const char16_t* find) {
    if (!text || !*text || !find || !*find) return 0;
    int n = wlen(text), m = wlen(find);
    // Tries each start where find still fits, and k counts the units that agree; only a full run
    // of m is a match. Case matters here.
    for (int i = 0; i + m <= n; ++i) {
        int k = 0;
        while (k < m && text[i + k] == find[k]) ++k;
        if (k == m) return i + 1;
    }
    return 0;
}

int strrchr_pos_nocase(const char* text, char c) {
    if (!text) return 0;
    int found = 0;
    // The scan runs to the end and keeps overwriting found, so the last match wins. The terminator
    // is not visited, so a zero c gives 0.
    for (int i = 0; text[i]; ++i)
        if (lower(static_cast<unsigned char>(text[i])) == lower(static_cast<unsigned char>(c))) found = i + 1;
    return found;
}

// Leading spaces and tabs are skipped but still counted in the position: "  Foo" with "foo" and n
// = 0 gives 3. An n of 0 or less means the whole prefix. An n beyond the prefix's length takes in
// its terminator, so the text must then end there too.
int prefix_pos_nocase(const char* text, const char* prefix, int n) {
    if (!text || !prefix) return 0;
    int skipped = 0;
    while (blank(text[skipped])) ++skipped;
    if (n <= 0) n = len32(prefix);
    return match_nocase(text + skipped, prefix, static_cast<size_t>(n)) ? 1 + skipped : 0;
}

char first_set_char(const char* text, const char* set) {
    if (!text || !set) return 0;
    // Stopping before the terminator matters, because strchr finds '\0' in any set and would
    // otherwise report a hit.
    for (const char* p = text; *p; ++p)
        if (std::strchr(set, *p)) return *p;
    return 0;
}

char first_set_char_after_blanks(const char* text, const char* set) {
    if (!text || !set) return 0;
    for (const char* p = text; *p; ++p) {
        // The set is tested before the blank check, so a space or tab that belongs to the set is
        // returned and not skipped.
        if (std::strchr(set, *p)) return *p;
        if (!blank(*p)) return 0;
    }
    return 0;
}

char* strpbrk_ptr(const char* text, const char* set) {
    if (!text || !set) return nullptr;
    return const_cast<char*>(std::strpbrk(text, set));
}

// Moves the caller's own pointer forward, so pass a separate cursor and not the only pointer to a
// heap block, whose start would be lost.
char* skip_chars_in_set(char** cursor, const char* set) {
    if (!cursor || !*cursor) return cursor ? *cursor : nullptr;
    if (!set) return *cursor;
    while (**cursor && strchr_pos_int(set, static_cast<signed char>(**cursor)) > 0) ++*cursor;
    return *cursor;
}

// ---- Tests ------------------------------------------------------------------------------------
int is_blank_text(const char* text) {
    if (!text) return 1;
    for (const char* p = text; *p; ++p)
        if (!blank(*p)) return 0;
    return 1;
}

int all_in_set(const char* text, const char* set) {
    if (!text || !set) return 1;
    for (const char* p = text; *p; ++p)
        if (!std::strchr(set, *p)) return 0;
    return 1;
}

int all_in_set_int(const char* text, const char* set) {
    if (!text || !set) return 1;
    for (const char* p = text; *p; ++p)
        if (strchr_pos_int(set, static_cast<signed char>(*p)) == 0) return 0;
    return 1;
}

// Accepts digits, spaces, dots and the wildcards * and ?, in any order and number; an empty or
// NULL text passes as well.
int is_digit_pattern(const char* text) {
    if (!text) return 1;
    for (const char* p = text; *p; ++p)
        if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == ' ' || *p == '.' || *p == '*' || *p == '?'))
            return 0;
    return 1;
}

// ---- Edits and pieces -------------------------------------------------------------------------
char* capitalise_words(char* text, uint16_t all) {
    if (!text) return text;
    bool at_word = true;
    for (char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // The limit of 128 keeps isalpha, and the bit change below, away from the bytes of
        // multi-byte characters.
        bool alpha = c < 128 && std::isalpha(c);
        if (alpha && at_word) {
            *p = static_cast<char>(c & ~0x20);
            // Without all, only the first letter of the text is changed, even if it already was a
            // capital.
            if (!all) break;
        }
        // Letters, hyphens and underscores carry a word on; any other character, digits included,
        // lets the next letter start a new one. "well-known 3d" becomes "Well-known 3D".
        at_word = !(alpha || c == '-' || c == '_');
    }
    return text;
}

namespace {

// A new heap text: the first position characters of text, the insert, then the rest.
char* spliced(const char* text, size_t position, const char* insert) {
    size_t n = std::strlen(text), m = std::strlen(insert);
    char* out = static_cast<char*>(std::malloc(n + m + 1));
    if (!out) return nullptr;
    std::memcpy(out, text, position);
    std::memcpy(out + position, insert, m);
    // The extra 1 brings the terminator along. Splicing "XY" into "abcd" at 2 allocates 7 bytes
    // and copies "ab", "XY", then "cd" with its end. position must not exceed the length of text,
    // or this count would wrap.
    std::memcpy(out + position + m, text + position, n - position + 1);
    return out;
}

}  // namespace

// position is the number of characters kept in front of the insert, so 0 puts it first and the
// text's length puts it last. A larger position leaves the text as it is, unlike
// insert_text_dynamic_clamped, which then appends.
char* insert_text_dynamic(char** text, const char* insert, int position) {
    if (!text) return nullptr;
    if (empty(*text) || empty(insert) || position < 0 || static_cast<size_t>(position) > std::strlen(*text))
        return *text;
    // The old text is freed only after the new one is complete, so insert may point into it, and a
    // failed allocation leaves it in place.
    if (char* out = spliced(*text, static_cast<size_t>(position), insert)) {
        std::free(*text);
        *text = out;
    }
    return *text;
}

char* insert_text_dynamic_clamped(char** text, const char* insert, int position) {
    if (!text || !*text) return nullptr;
    if (empty(insert) || position < 0) return *text;
    size_t n = std::strlen(*text), at = static_cast<size_t>(position) > n ? n : static_cast<size_t>(position);
    char* out = nullptr;
    if (!makestr(&out, static_cast<int64_t>(n + std::strlen(insert)), '\0')) return *text;
    std::memcpy(out, *text, at);
    // strcpy ends the text right after the insert, and strcat needs that end to find where the
    // rest goes.
    std::strcpy(out + at, insert);
    std::strcat(out, *text + at);
    std::free(*text);
    *text = out;
    return out;
}

namespace {

// The bounded piece copy behind text_before_char and text_after_char: at most 256 characters and
// never more than out's size allows.
char* piece(const char* from, size_t n, char* out, int size) {
    // Two limits apply in turn: 300 characters for an out of 10 bytes are cut to 256, then to 9.
    // Both callers turn away a size below 1 first, because the terminator is written even when
    // room is 0.
    size_t room = size < 1 ? 0 : static_cast<size_t>(size) - 1;
    if (n > 256) n = 256;
    if (n > room) n = room;
    std::memcpy(out, from, n);
    out[n] = '\0';
    return out;
}

}  // namespace

char* text_before_char(const char* text, char* out, int size, char c) {
    if (!out || size < 1) return out;
    // Emptied before the search, so a missing c leaves an empty text and not the old contents.
    out[0] = '\0';
    // Where char is signed, c < 1 turns away bytes of 128 and above as well as zero.
    if (empty(text) || c < 1) return out;
    const char* hit = std::strchr(text, c);
    return hit ? piece(text, static_cast<size_t>(hit - text), out, size) : out;
}

char* text_before_char_static(const char* text, char c) {
    // Holds the 256 characters that piece allows at most, plus the terminator. The next call
    // overwrites it.
    static char buffer[257];
    return text_before_char(text, buffer, sizeof buffer, c);
}

char* text_after_char(const char* text, char* out, int size, char c) {
    if (!out || size < 1) return out;
    out[0] = '\0';
    if (empty(text) || c < 1) return out;
    // Splits at the first c, as text_before_char does: "a=b=c" at '=' gives "b=c" here and "a"
    // there.
    const char* hit = std::strchr(text, c);
    return hit ? piece(hit + 1, std::strlen(hit + 1), out, size) : out;
}

char* text_after_char_static(const char* text, char c) {
    static char buffer[257];
    return text_after_char(text, buffer, sizeof buffer, c);
}

// ---- Hex texts and dumps ----------------------------------------------------------------------
int hex2_value(const char* text) {
    if (!text || std::strlen(text) != 2) return 0;
    int a = hex_digit_value(static_cast<unsigned char>(text[0]));
    int b = hex_digit_value(static_cast<unsigned char>(text[1]));
    // A wrong length or a character that is no hex digit gives 0, the same as "00". "1F" gives 1 *
    // 16 + 15 = 31.
    return a < 0 || b < 0 ? 0 : a * 16 + b;
}

int hex_digit_value_or_zero(char c) {
    int v = hex_digit_value(static_cast<unsigned char>(c));
    return v < 0 ? 0 : v;
}

// The caller frees the result with free. The byte count is not handed back, so a caller whose data
// may hold zero bytes has to work it out from the length of hex.
unsigned char* hex_to_bytes_alloc(const char* hex) {
    if (!hex) return nullptr;
    size_t n = std::strlen(hex);
    if (n < 2) return nullptr;
    // One byte per pair, the odd last digit's pair included, and the terminator.
    size_t size = (n + 1) / 2 + 1;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    hex_to_bytes(hex, out, size);
    return out;
}

namespace {

char* hex_of(const unsigned char* data, size_t n) {
    char* out = static_cast<char*>(std::malloc(n * 2 + 2));
    if (!out) return nullptr;
    // Only the two digits of each byte are copied; the text is closed once, after the loop.
    for (size_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, byte_to_hex(data[i]), 2);
    out[n * 2] = '\0';
    return out;
}

}  // namespace

char* text_to_hex_held(const char* text) {
    static char* held = nullptr;
    if (empty(text)) return hold(&held, nullptr);
    // hex_of runs before hold frees the previous text, so text may be this routine's own last
    // result.
    return hold(&held, hex_of(reinterpret_cast<const unsigned char*>(text), std::strlen(text)));
}

// Has its own held text, apart from the one in text_to_hex_held, so a call to one leaves the
// other's result valid.
char* bytes_to_hex_held(const void* data, int length) {
    static char* held = nullptr;
    if (!data || length < 1) return hold(&held, nullptr);
    return hold(&held, hex_of(static_cast<const unsigned char*>(data), static_cast<size_t>(length)));
}

char* bytes_to_hex_grouped_held(const void* data, int length, int group) {
    static char* held = nullptr;
    // The last result is freed before data is read, so data must not point into it. It is gone
    // even when this call then returns NULL.
    hold(&held, nullptr);
    if (!data || length < 1) return nullptr;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    size_t n = static_cast<size_t>(length);
    // With grouping each byte takes three characters, two digits and a separator, the last byte
    // included. Four bytes in groups of 2 give 12 characters, as in "01 02-03 04-", and 16 bytes
    // are allocated.
    size_t size = group >= 1 ? n * 3 + n / static_cast<size_t>(group) + 2 : n * 2 + 1;
    char* out = static_cast<char*>(std::malloc(size));
    if (!out) return nullptr;
    char* p = out;
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(p, byte_to_hex(bytes[i]), 2);
        p += 2;
        // A dash closes each full group and a space follows the other bytes. Because of i > 0 the
        // first byte is followed by a space even when group is 1: "01 02-03-".
        if (group >= 1) *p++ = (i > 0 && (i + 1) % static_cast<size_t>(group) == 0) ? '-' : ' ';
    }
    *p = '\0';
    return hold(&held, out);
}

void print_hex(const void* data, int length, short per_line) {
    if (!data) return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // A length below 1 means that data is a text, measured up to its terminator; binary data needs
    // its real length.
    size_t n = length >= 1 ? static_cast<size_t>(length) : std::strlen(static_cast<const char*>(data));
    for (size_t i = 0; i < n; ++i) {
        ConsolePrintf("%2.2x", bytes[i]);
        // The line ends after each full row, so a shorter last row is left open. With per_line 1
        // the first byte gets no line end, because i is still 0.
        if (per_line >= 1 && i > 0 && (i + 1) % static_cast<size_t>(per_line) == 0) ConsolePrintf("\n");
    }
}

void print_hex_html(const void* data, int length, int per_line) {
    // Unlike print_hex, a length below 1 prints nothing at all, not even the tags.
    if (!data || length < 1 || per_line < 1) return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    ConsolePrintf("<pre>");
    for (int i = 0; i < length; ++i) {
        ConsolePrintf("[%s]", byte_to_hex(bytes[i]));
        if (i > 0 && (i + 1) % per_line == 0) ConsolePrintf("\n");
    }
    ConsolePrintf("</pre>");
}

int64_t stream_to_hex(FILE* in, FILE* out) {
    if (!in || !out) return 0;
    int64_t n = 0;
    // c is an int so that a 0xFF byte stays distinct from EOF. Reading starts at the stream's
    // current position, and n counts the bytes read, half the number of digits written. Both
    // streams stay open.
    for (int c; (c = std::fgetc(in)) != EOF; ++n) std::fprintf(out, "%2.2x", static_cast<unsigned>(c));
    return n;
}

}  // namespace oldlib
