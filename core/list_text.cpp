// list_text.cpp -- the list text writer and readers.
#include "core/list_text.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/eval.h"
#include "core/interp.h"
#include "lib/strings.h"
#include "lib/numbers.h"

namespace {

// Line breaks count here but not in is_blank. Readers that give a line break its own meaning test
// with is_blank and handle the breaks themselves.
inline bool is_sep(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The element vector a reader builds: grows by doubling, so that a long list costs O(n).
struct ElementVec {
    char** v = nullptr;
    int n = 0;
    int cap = 0;
    bool count_only = false;
    bool full = false;  // out of memory: reading stops with what was delivered
    // Packed: every element's text in one block, v holding offsets until finish turns them into
    // pointers (the block may move as it grows). The first element starts the block.
    bool packed = false;
    char* block = nullptr;
    size_t used = 0;
    size_t room = 0;

    ~ElementVec() { std::free(block); }

    // Failure is sticky: once full is set each later push returns false, so a reader's loop stops
    // and the elements already stored stay valid. n is raised only after the memory for the
    // element is there.
    bool push(const char* s, size_t len) {
        if (full) return false;
        if (n == INT_MAX) return full = true, false;
        if (count_only) return ++n, true;
        if (n == cap) {
            // Capacity goes 8, 16, 32 and so on. Above half of INT_MAX it jumps straight to
            // INT_MAX, because doubling would overflow the int.
            int grow = cap < 8 ? 8 : (cap > INT_MAX / 2 ? INT_MAX : cap * 2);
            char** nv = static_cast<char**>(std::realloc(v, static_cast<size_t>(grow) * sizeof(char*)));
            if (!nv) return full = true, false;
            v = nv;
            cap = grow;
        }
        char* copy;
        if (packed) {
            // used never passes room, so the subtraction cannot wrap; the extra byte is the
            // terminator. With an empty block and a 100-byte element, want starts at 64 and
            // doubles once to 128.
            if (room - used < len + 1) {
                size_t want = room ? room : 64;
                while (want - used < len + 1) {
                    if (want > SIZE_MAX / 2) return full = true, false;
                    want *= 2;
                }
                char* grown = static_cast<char*>(std::realloc(block, want));
                if (!grown) return full = true, false;
                block = grown;
                room = want;
            }
            copy = block + used;
            // An offset disguised as a pointer: it must not be dereferenced before finish has
            // added the block's address. The first element gets offset 0, which is what later lets
            // v[0] stand for the whole block.
            v[n++] = reinterpret_cast<char*>(static_cast<uintptr_t>(used));
            used += len + 1;
        } else {
            copy = static_cast<char*>(std::malloc(len + 1));
            if (!copy) return full = true, false;
            v[n++] = copy;
        }
        if (len) std::memcpy(copy, s, len);
        copy[len] = '\0';
        return true;
    }
    // Hands the array to the caller and returns the count. In count-only mode out is left
    // untouched, since it may be NULL.
    int finish(char*** out) {
        if (count_only || n == 0) {
            // v can be allocated even with n at 0, when the first element's own allocation failed
            // after the array had grown.
            std::free(v);
            if (!count_only && out) *out = nullptr;
            return n;
        }
        if (packed) {
            for (int i = 0; i < n; ++i) v[i] = block + reinterpret_cast<uintptr_t>(v[i]);
            // Without this the destructor would free the block that the delivered pointers lead
            // into.
            block = nullptr;  // v[0] owns it now
        }
        *out = v;
        return n;
    }
};

// Bytes of an element that is not a plain span of the text (quotes and braces dropped inside it).
struct Scratch {
    char small[256];
    char* p = small;
    size_t n = 0;
    size_t cap = sizeof small;
    bool failed = false;

    ~Scratch() {
        if (p != small) std::free(p);
    }
    void add(char c) {
        // Growth starts while one byte is still spare, so the inline buffer takes 255 characters
        // and the 256th moves the text to a 512-byte heap block.
        if (n + 1 >= cap) {
            // After a failed growth further characters are dropped. The caller has to look at
            // failed before using the text, which is cut short by then.
            if (failed) return;
            size_t grow = cap * 2;
            char* np = static_cast<char*>(p == small ? std::malloc(grow) : std::realloc(p, grow));
            if (!np) {
                failed = true;
                return;
            }
            // realloc carries over the contents of a heap block, but the inline buffer has to be
            // copied by hand on the first move.
            if (p == small) std::memcpy(np, small, n);
            p = np;
            cap = grow;
        }
        p[n++] = c;
    }
};

// The common entry check of the readers. An *out that is already set is refused so that an array
// the caller still holds is not overwritten and leaked; a missing out is accepted only when
// counting.
bool reader_refuses(const char* text, char*** out, uint16_t count_only) {
    if (!text || !*text) return true;
    if (out && *out) return true;
    return !out && !count_only;
}

// True when the braces of s balance: the depth never falls below zero and ends at zero.
bool braces_balance(const char* s, size_t n) {
    long depth = 0;
    for (size_t i = 0; i < n; ++i) {
        // Counting totals would not be enough: "}{" has one of each, yet it fails at its first
        // character because the depth drops to -1.
        if (s[i] == '{') ++depth;
        else if (s[i] == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// How moxelMakeList writes one word.
enum WordForm { FORM_BARE, FORM_BRACES, FORM_QUOTES, FORM_EMPTY };

// The tests run from the plainest form to the last resort. For example, ab stays bare, "a b" with
// its blank goes between braces, and a{b goes between quotes because its brace has no partner.
WordForm word_form(const char* w, size_t n) {
    if (n == 0) return FORM_EMPTY;
    bool braces = false, quote = false, special = false;
    for (size_t i = 0; i < n; ++i) {
        switch (w[i]) {
            case '{':
            case '}': braces = true; break;
            case '"': quote = true; break;
            case ' ':
            case '\t':
            case '\r':
            case '\n':
            // Characters the parser would act on when the list is run as a command.
            case '$':
            case '[':
            case ';': special = true; break;
            default: break;
        }
    }
    // Only the parity of the trailing run matters: two backslashes pair up with each other, while
    // one or three leave the last free to act on the character after the word.
    size_t backslashes = 0;
    while (backslashes < n && w[n - 1 - backslashes] == '\\') ++backslashes;
    bool odd_tail = (backslashes & 1) != 0;  // would escape the blank that follows
    if (!braces && !quote && !special && !odd_tail) return FORM_BARE;
    if (!braces || braces_balance(w, n)) return FORM_BRACES;
    // Unbalanced braces cannot sit inside braces; inside quotes every reader keeps them.
    if (!quote && !odd_tail) return FORM_QUOTES;
    // A quote as well: there is no escape in list texts. Bare, the main reader still gets it back.
    bool bare_ok = !odd_tail && w[0] != '{' && w[0] != '"';
    // A blank or line break inside the word would split it when written bare, so one such
    // character rules the bare form out.
    for (size_t i = 0; bare_ok && i < n; ++i) bare_ok = !is_sep(w[i]);
    return bare_ok ? FORM_BARE : FORM_BRACES;
}

}  // namespace

namespace {

// The exact length of the text moxelMakeList writes for the first n words (SIZE_MAX past size_t).
size_t list_text_length(char** words, int n) {
    size_t total = 0;
    for (int i = 0; i < n; ++i) {
        const char* word = words[i] ? words[i] : "";
        size_t len = std::strlen(word);
        WordForm form = word_form(word, len);
        // Must stay in step with what make_list writes: two bytes for {}, the bare length, or the
        // length plus an opening and a closing character. The words a, empty and "b c" give 1 + 3
        // + 6 = 10, the length of a {} {b c} with its two blanks.
        size_t add = form == FORM_EMPTY ? 2 : form == FORM_BARE ? len : len + 2;
        if (i) ++add;
        if (__builtin_add_overflow(total, add, &total)) return SIZE_MAX;
    }
    return total;
}

// moxelMakeList; a text past the value limit is not written and *too_long gets its length.
char* make_list(char** words, int count, int limit, size_t* too_long) {
    *too_long = 0;
    int n = count;
    // A limit below 1 means no limit. With count 5 and limit 3 only the first three words are
    // measured and written.
    if (limit >= 1 && count >= limit) n = limit;
    if (!words || n < 1) return nullptr;
    // A bound first (each word grows by at most its braces and a blank); the exact length only
    // when the bound is past the limit.
    size_t total = 1;
    for (int i = 0; i < n; ++i) {
        size_t add = (words[i] ? std::strlen(words[i]) : 0) + 3;
        // On overflow the bound sticks at SIZE_MAX, which sends the code to the exact measurement
        // below instead of to a small wrapped allocation.
        if (__builtin_add_overflow(total, add, &total)) total = SIZE_MAX;
    }
    size_t limit_bytes = g_moxel_value_limit < MOXEL_MAX_VALUE ? g_moxel_value_limit : MOXEL_MAX_VALUE;
    // total includes the terminator, which does not count towards the value limit. Words are
    // classified a second time only in this branch, so ordinary lists avoid the extra pass.
    if (total - 1 > limit_bytes) {
        size_t exact = list_text_length(words, n);
        if (exact > limit_bytes) {
            *too_long = exact;
            return nullptr;
        }
        total = exact + 1;
    }
    char* text = static_cast<char*>(std::malloc(total));
    // *too_long is still 0 here, which is how moxelMakeListChecked tells lack of memory from a
    // text that is too big.
    if (!text) return nullptr;
    char* w = text;
    for (int i = 0; i < n; ++i) {
        if (i) *w++ = ' ';
        const char* word = words[i] ? words[i] : "";
        size_t len = std::strlen(word);
        WordForm form = word_form(word, len);
        if (form == FORM_EMPTY) {
            *w++ = '{';
            *w++ = '}';
            continue;
        }
        char open = form == FORM_BRACES ? '{' : form == FORM_QUOTES ? '"' : 0;
        if (open) *w++ = open;
        std::memcpy(w, word, len);
        w += len;
        if (open) *w++ = open == '{' ? '}' : '"';
    }
    *w = '\0';
    return text;
}

}  // namespace

char* moxelMakeList(char** words, int count, int limit) {
    size_t too_long = 0;
    // The length is dropped, so a caller of this variant cannot tell from NULL which of the
    // reasons applied.
    return make_list(words, count, limit, &too_long);
}

bool moxelBracesBalance(const char* s, size_t n) { return braces_balance(s, n); }

char moxelListWordOpen(const char* w, size_t n) {
    WordForm form = word_form(w, n);
    // The empty word and the braced word share one answer, as both begin with an opening brace.
    return form == FORM_BARE ? 0 : form == FORM_QUOTES ? '"' : '{';
}

size_t moxelMakeListLength(char** words, int count) { return words && count > 0 ? list_text_length(words, count) : 0; }

int moxelMakeListChecked(moxelInterp* interp, const char* command, char** words, int count, char** out) {
    size_t too_long = 0;
    *out = make_list(words, count, 0, &too_long);
    if (too_long) return moxelCheckValueSize(interp, too_long, command) ? MOXEL_OK : MOXEL_ERROR;
    // The size case has returned above and there are words to write, so the one reason left for
    // NULL is a failed allocation.
    if (!*out && words && count > 0)
        fatal_exit("FATAL: out of memory in the list writer\r\n", MOXEL_FATAL_EXIT);
    return MOXEL_OK;
}

// One pass that picks the element kind from its first character. Quotes and braces inside a bare
// word are ordinary, so a{b c} gives a{b and c}.
int moxelSplitList(const char* text, char*** out, uint16_t count_only) {
    if (reader_refuses(text, out, count_only)) return 0;
    ElementVec vec;
    vec.count_only = count_only != 0;
    const char* p = text;
    while (*p && !vec.full) {
        char c = *p;
        if (is_sep(c)) {
            ++p;
            continue;
        }
        if (c == '"') {
            // A quoted element runs to the closing quote, line breaks included.
            const char* s = ++p;
            while (*p && *p != '"') p += (*p == '\\' && p[1]) ? 2 : 1;
            if (*p == '"') {
                // Pushed even when nothing lies between the quotes, so "" is an empty element. The
                // backslash pairs skipped on the way are copied unchanged.
                vec.push(s, static_cast<size_t>(p - s));
                ++p;  // the next character starts afresh
            } else {
                // With no closing quote the rest of the text is the element, less its trailing
                // blanks and line breaks; if nothing is left, no element is delivered.
                const char* e = p;
                while (e > s && is_sep(e[-1])) --e;
                if (e > s) vec.push(s, static_cast<size_t>(e - s));
            }
        } else if (c == '{') {
            const char* s = ++p;
            // Backslashes are not looked at between braces, so an escaped brace still changes the
            // depth. A group that is not closed takes the text to its end, untrimmed.
            long depth = 1;
            for (; *p; ++p) {
                if (*p == '{') ++depth;
                else if (*p == '}' && --depth == 0) break;
            }
            vec.push(s, static_cast<size_t>(p - s));
            if (*p) ++p;  // a word glued to the closing brace is an element of its own
        } else {
            const char* s = p;
            while (*p && !is_sep(*p)) p += (*p == '\\' && p[1]) ? 2 : 1;
            vec.push(s, static_cast<size_t>(p - s));
        }
    }
    return vec.finish(out);
}

namespace {

// A character-by-character state machine. Grouping characters are dropped and the rest is gathered
// in elem, because one element may be pieced together from several quoted, braced and bare
// stretches.
int list_items(const char* text, char*** out, int* quote_newline, uint16_t count_only, uint16_t keep_empty,
               bool packed) {
    if (quote_newline) *quote_newline = 0;
    if (reader_refuses(text, out, count_only)) return 0;
    const char* p = text;
    while (is_sep(*p)) ++p;
    const char* end = p + std::strlen(p);
    while (end > p && is_sep(end[-1])) --end;

    ElementVec vec;
    vec.count_only = count_only != 0;
    vec.packed = packed && !vec.count_only;
    if (vec.packed) {
        // The elements' texts and their ends fit in the text's length and one more byte: every
        // element but the last gives up at least its separator or its braces or quotes.
        vec.room = static_cast<size_t>(end - p) + 1;
        vec.block = static_cast<char*>(std::malloc(vec.room));
        // With room at 0 the first push tries to allocate a block of its own, so this failure
        // alone does not end the read.
        if (!vec.block) vec.room = 0;
    }
    Scratch elem;
    bool have = false;    // the element holds at least one character
    bool marked = false;  // written with braces or quotes, so it counts even when empty
    int depth = 0;
    bool in_quote = false;
    // The character handled last, or -1 at the start. It tells a blank that ends an element from
    // one that merely continues a run of blanks.
    int prev = -1;
    enum { END_BLANK, END_LINE, END_TEXT };
    auto finish_element = [&](int how) {
        // Without keep_empty, {} a counts two elements but a {} only one: the first {} is ended by
        // a blank, the second by the end of the text.
        if (have || (marked && (how == END_BLANK || keep_empty))) {
            if (vec.count_only) vec.push(nullptr, 0);
            else vec.push(elem.p, elem.n);
        }
        elem.n = 0;
        have = marked = false;
    };
    auto add = [&](char c) {
        // Set when counting too, where no characters are stored, so that both modes agree on which
        // elements exist.
        have = true;
        if (!vec.count_only) elem.add(c);
    };

    for (; p < end && !vec.full && !elem.failed; ++p) {
        char c = *p;
        if (depth == 0) {
            if (c == '"') {
                // A quote toggles the state without ending the element: ab"c d"e comes out as the
                // single element abc de.
                in_quote = !in_quote;
                marked = true;
                // p[1] may lie at end, in the trimmed tail, but still within the terminated text.
                // A line break after the last closing quote is therefore noticed too.
                if (!in_quote && quote_newline && (p[1] == '\r' || p[1] == '\n')) *quote_newline = 1;
                prev = c;
                continue;
            }
            if (in_quote) {
                add(c);  // braces too: a quoted element keeps every character
                prev = c;
                continue;
            }
            if (c == '{') {
                depth = 1;
                marked = true;
            } else if (c == '}') {
                add(c);  // closes nothing: an ordinary character
            } else if (is_blank(c)) {
                if (prev != ' ' && prev != '\t' && prev != '\r' && prev != '\n') finish_element(END_BLANK);
            } else if (c == '\r' || c == '\n') {
                // CR LF is taken as one break, and every break is recorded in prev as a line feed.
                if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
                // After a space the element has already been finished. After a tab or another
                // break the call finds nothing gathered and adds nothing.
                if (prev != ' ') finish_element(END_LINE);
                c = '\n';
            } else {
                add(c);
            }
            prev = c;
            continue;
        }
        if (c == '{') {
            ++depth;
            add(c);
        } else if (c == '}') {
            // Only inner braces are kept: {a {b} c} yields a {b} c. The closing brace then becomes
            // prev, so a blank right after it ends the element, even an empty one.
            if (--depth > 0) add(c);
        } else {
            add(c);
        }
        prev = c;
    }
    // A brace or quote left open does not matter here: what was gathered is still delivered. After
    // a failure it is not, since elem may be incomplete.
    if (!vec.full && !elem.failed) finish_element(END_TEXT);
    return vec.finish(out);
}

}  // namespace

int moxelListItems(const char* text, char*** out, int* quote_newline, uint16_t count_only,
                   uint16_t keep_empty) {
    return list_items(text, out, quote_newline, count_only, keep_empty, false);
}

int moxelListItemsPacked(const char* text, char*** out, int* quote_newline) {
    return list_items(text, out, quote_newline, 0, 1, true);
}

void moxelFreePackedItems(char*** items) {
    if (!items || !*items) return;
    // Frees all the texts at once, because the first element sits at the start of the block. This
    // must not be used on an array from moxelListItems, whose elements are separate allocations.
    std::free((*items)[0]);
    std::free(*items);
    *items = nullptr;
}

int moxelListLength(const char* text) {
    return moxelListItems(text, nullptr, nullptr, 1, 1);
}

int moxelParseListEx(const char* text, char*** out, uint16_t count_only) {
    if (reader_refuses(text, out, count_only)) return 0;
    ElementVec vec;
    vec.count_only = count_only != 0;
    const char* p = text;
    while (is_blank(*p)) ++p;
    const char* word = nullptr;  // start of the bare element being collected
    // Delivers the bare word that ends just before e, if one is open. Every branch that meets a
    // delimiter calls it first, which keeps the elements in text order.
    auto end_word = [&](const char* e) {
        if (word && e > word) vec.push(word, static_cast<size_t>(e - word));
        word = nullptr;
    };
    while (*p && !vec.full) {
        char c = *p;
        if (is_blank(c) || c == '\n') {
            end_word(p);
            // A CR without a following LF is not matched here or in the next branch, so it becomes
            // part of a word.
            ++p;
        } else if (c == '\r' && p[1] == '\n') {
            end_word(p);
            p += 2;
        } else if (c == '"') {
            end_word(p);
            const char* s = ++p;
            while (*p && *p != '"') ++p;
            // Backslashes have no effect inside these quotes. The element may be empty, and
            // without a closing quote it runs to the end of the text.
            vec.push(s, static_cast<size_t>(p - s));
            if (*p) ++p;
        } else if (c == '{') {
            end_word(p);
            const char* s = ++p;
            long depth = 1;
            for (; *p; ++p) {
                if (*p == '{') ++depth;
                else if (*p == '}' && --depth == 0) break;
            }
            // A closed group is delivered as it stands, even when empty. An unclosed one loses its
            // trailing blanks and tabs and is dropped when nothing remains.
            if (*p) {
                vec.push(s, static_cast<size_t>(p - s));
                ++p;
            } else {
                const char* e = p;
                while (e > s && is_blank(e[-1])) --e;
                if (e > s) vec.push(s, static_cast<size_t>(e - s));
            }
        } else {
            if (!word) word = p;  // an unmatched '}' is an ordinary character
            ++p;
        }
    }
    if (!vec.full) end_word(p);
    return vec.finish(out);
}

// line marks where the current piece starts, and each line end or top-level group closes it. The
// text x {a b} y gives three elements: x, then a b, then y.
int moxelSplitLines(const char* text, char*** out) {
    if (reader_refuses(text, out, 0)) return 0;
    ElementVec vec;
    auto deliver = [&](const char* s, const char* e) {
        while (s < e && is_blank(*s)) ++s;
        while (e > s && is_blank(e[-1])) --e;
        if (e > s) vec.push(s, static_cast<size_t>(e - s));
    };
    const char* p = text;
    const char* line = p;
    while (*p && !vec.full) {
        char c = *p;
        if (c == '\n' || (c == '\r' && p[1] == '\n')) {
            deliver(line, p);
            p += c == '\r' ? 2 : 1;
            line = p;
        } else if (c == '{') {
            deliver(line, p);
            const char* s = ++p;
            long depth = 1;
            for (; *p; ++p) {
                if (*p == '{') ++depth;
                else if (*p == '}' && --depth == 0) break;
            }
            // Line breaks inside the group stay in the element, since deliver trims only blanks
            // and tabs at its two ends.
            deliver(s, p);
            if (*p) ++p;
            line = p;
        } else {
            ++p;
        }
    }
    if (!vec.full) deliver(line, p);
    return vec.finish(out);
}

char* moxelEscapeListChars(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    size_t grown = n;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        // The comparison adds 0 or 1, so grown becomes the exact result length: a{$b has 4
        // characters and grows to 6.
        grown += c == '{' || c == '}' || c == '[' || c == ']' || c == '$' || c == '\\';
    }
    if (grown > g_moxel_value_limit || grown > MOXEL_MAX_VALUE) return nullptr;
    // Room for the worst case, in which every character gets a backslash, plus the terminator.
    // NULL input gives an empty heap string, not NULL.
    char* result = static_cast<char*>(std::malloc(2 * n + 1));
    if (!result) return nullptr;
    char* w = result;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '{' || c == '}' || c == '[' || c == ']' || c == '$' || c == '\\') *w++ = '\\';
        *w++ = c;
    }
    *w = '\0';
    return result;
}

int moxelEndIndex(const char* text, int last) {
    if (!text) return 0;
    // The word is matched in any letter case; text that does not start with it is read as a plain
    // number.
    if (strncasecmp(text, "end", 3) != 0) return atol32(text);
    // Returned unclamped: with last at -1 for an empty list, end gives -1 whereas end-0 gives 0.
    if (text[3] == '\0') return last;
    if (text[3] != '-' || text[4] < '0' || text[4] > '9') return 0;
    int64_t n = 0;
    for (const char* p = text + 4; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Stopping here also keeps n from overflowing on a long run of digits.
        if (n > INT64_C(1) << 40) break;  // far beyond any index: the answer is 0
    }
    int64_t index = static_cast<int64_t>(last) - n;
    // With last at 4, end-1 gives 3, and end-9 would give -5 and becomes 0. Characters after the
    // digits are ignored.
    return index < 0 ? 0 : static_cast<int>(index);
}

int moxelStripBraces(char* text) {
    if (!text) return 0;
    char* first = std::strchr(text, '{');
    if (!first) return 0;
    char* last = nullptr;
    for (char* p = first + 1; *p; ++p)
        if (*p == '{' || *p == '}') last = p;
    // Braces are not matched by depth; only the last one after the first opening brace counts. In
    // x{a{b}c}y it closes, leaving a{b}c, while {a}{ ends on an opening brace and stays unchanged.
    if (!last || *last != '}') return 0;
    size_t n = static_cast<size_t>(last - first - 1);
    // Source and destination overlap in the same buffer, which memcpy does not allow.
    std::memmove(text, first + 1, n);
    text[n] = '\0';
    return 1;
}

moxelListSplit* moxelNewListSplit(const char* text) {
    // Zeroed memory is required: the reader refuses an items pointer that is not NULL. An empty
    // text still gives a split, with count 0 and no items.
    moxelListSplit* split = static_cast<moxelListSplit*>(calloc(1, sizeof(moxelListSplit)));
    if (split) split->count = moxelListItemsPacked(text, &split->items, &split->quote_newline);
    return split;
}

void moxelFreeListSplit(moxelListSplit* split) {
    if (!split) return;
    if (split->inner) {
        // Inner splits go first, since count and the inner array are needed to reach them. Entries
        // never asked for are NULL and return at once.
        for (int i = 0; i < split->count; ++i) moxelFreeListSplit(split->inner[i]);
        free(split->inner);
    }
    moxelFreePackedItems(&split->items);
    free(split);
}

// The result belongs to the outer split and is freed with it, so the caller must not free it or
// use it after the outer split is gone.
moxelListSplit* moxelInnerListSplit(moxelListSplit* split, int i) {
    if (i < 0 || i >= split->count || !split->items) return nullptr;
    if (!split->inner) {
        split->inner = static_cast<moxelListSplit**>(calloc(static_cast<size_t>(split->count), sizeof(moxelListSplit*)));
        if (!split->inner) return nullptr;
    }
    // A NULL entry means not made yet. If making it fails the entry stays NULL, and a later call
    // tries again.
    if (!split->inner[i]) split->inner[i] = moxelNewListSplit(split->items[i]);
    return split->inner[i];
}
