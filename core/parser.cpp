// Tokenizer: one pass over the text, no allocation, every token a pair of pointers into it.
#include "core/parser.h"

#include <climits>
#include <cstring>

namespace {

// The last character of a token of n characters from start. An empty token ends one before its
// start, which may be one before the text itself: computed on the address so it is never
// pointer arithmetic outside the text.
const char* token_end(const char* start, int n) {
    // An empty token (n = 0) gets end = start - 1, and moxelTokenLength adds the 1 back to give 0.
    // A null start stays null and also counts as length 0.
    if (!start) return nullptr;
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(start) +
                                         static_cast<uintptr_t>(static_cast<intptr_t>(n) - 1));
}

// Takes ps->p as the exclusive end, so a scanner calls it while p still stands on the closing
// delimiter and only then advances past it. It overwrites ps->type, so whatever depends on the
// previous token must be read before.
void finish(moxelParser* ps, const char* start, int type) {
    ps->start = start;
    ps->end = token_end(start, static_cast<int>(ps->p - start));
    ps->type = type;
}

// Clamping keeps p + len at the end of the text, so callers may ask for more than is left:
// advance(ps, 2) on a trailing lone backslash moves one character.
void advance(moxelParser* ps, int n) {
    if (n > ps->len) n = ps->len;
    ps->p += n;
    ps->len -= n;
}

// The dot belongs to names, so "$a.b" is one variable. A single ":" is not included;
// moxelParseVariable handles "::" itself.
bool is_name_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

bool is_word_end(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';'; }

}  // namespace

void moxelParserInitSpan(moxelParser* parser, const char* text, int len) {
    // This also clears known, known_sources and log, which is why a caller sets those after init
    // and not before.
    std::memset(parser, 0, sizeof *parser);
    parser->text = text;
    parser->p = text;
    parser->len = (text && len > 0) ? static_cast<int>(strnlen(text, static_cast<size_t>(len))) : 0;
    // Starting as if a command had just ended lets a "#" at the very beginning open a comment, and
    // a "{" or quote there open a word.
    parser->type = PT_EOL;
}

void moxelParserInit(moxelParser* parser, const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    // A text beyond INT_MAX bytes is read up to there.
    moxelParserInitSpan(parser, text, n > INT_MAX ? INT_MAX : static_cast<int>(n));
}

int moxelTokenLength(const moxelParser* parser) {
    if (!parser->start || !parser->end) return 0;
    return static_cast<int>(reinterpret_cast<uintptr_t>(parser->end) -
                            reinterpret_cast<uintptr_t>(parser->start) + 1);
}

// Takes the whole run of blanks, line ends and semicolons as one token, so "a;;\n b" has a single
// end of command between its two words.
int moxelParseEndOfLine(moxelParser* ps) {
    const char* start = ps->p;
    while (ps->len > 0) {
        char c = *ps->p;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';') break;
        advance(ps, 1);
    }
    finish(ps, start, PT_EOL);
    return 0;
}

// Stops in front of the newline, which then yields the PT_EOL. The type is left alone, and a
// backslash before the newline does not continue the comment.
int moxelSkipComment(moxelParser* ps) {
    while (ps->len > 0 && *ps->p != '\n') advance(ps, 1);
    return 0;
}

namespace {

uint64_t g_bracket_bytes = 0;

// Where the "[" at open ends as an enclosing scan matched it: true with *close set (NULL: it runs
// to the end of the text); false when no scan matched it or the span does not fit this text.
bool known_bracket(const moxelParser* ps, const char* open, const char** close) {
    // A source without a span for this bracket passes the question to the next one, but a span
    // that is found and does not fit ends the search, and the caller scans the text itself.
    for (int i = 0; i < ps->known_sources; ++i) {
        const moxelBracketSource& src = ps->known[i];
        // Spans are kept in the enclosing text's offsets. With shift 10, a "[" at offset 4 here is
        // looked up as 14, and a close of 20 there becomes offset 10 here.
        uint32_t at = static_cast<uint32_t>(open - ps->text) + src.shift;
        const moxelBracketSpan* lo = src.spans;
        const moxelBracketSpan* hi = src.spans + src.count;
        while (lo < hi) {
            const moxelBracketSpan* mid = lo + (hi - lo) / 2;
            if (mid->open < at) lo = mid + 1;
            else hi = mid;
        }
        if (lo == src.spans + src.count || lo->open != at) continue;
        if (lo->close == kBracketToEnd) {
            *close = nullptr;
            return true;
        }
        // The offsets are unsigned: a close before this text's beginning would wrap to a huge
        // value in the subtraction below.
        if (lo->close < src.shift) return false;
        const char* end = ps->text + (lo->close - src.shift);
        // The caller has already moved p past the "[", so the remaining length is measured from
        // there. The close must lie within it and really be a "]".
        if (end <= open || end - ps->p >= ps->len || *end != ']') return false;
        *close = end;
        return true;
    }
    return false;
}

}  // namespace

uint64_t moxelBracketBytesScanned() { return g_bracket_bytes; }

// Expects p on the "[". A bracket known from an enclosing scan is jumped over without reading it,
// so it adds nothing to g_bracket_bytes and nothing to the log. Otherwise the text is scanned:
// brackets count inside quotes but not inside braces, and braces count only outside quotes.
int moxelParseBracketCommand(moxelParser* ps) {
    const char* open = ps->p;
    advance(ps, 1);  // the "["
    const char* start = ps->p;
    const char* close = nullptr;
    if (ps->known_sources > 0 && known_bracket(ps, open, &close)) {
        advance(ps, close ? static_cast<int>(close - ps->p) : ps->len);
        finish(ps, start, PT_CMD);
        if (close) advance(ps, 1);
        return 0;
    }
    // With an empty log, "[a [b] [c]]" at offset 0 logs {3, 5} and {7, 9}. The outer bracket is
    // not logged; it becomes the token, start 1 and length 9.
    moxelBracketLog* log = ps->log;
    constexpr uint32_t kNotLogged = UINT32_MAX;
    uint32_t open_spans = 0;  // entries of log->pending in use: depth - 1
    int depth = 1, brace = 0;
    bool quoted = false;
    while (ps->len > 0) {
        char c = *ps->p;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '[' && brace == 0) {
            ++depth;
            if (log) {
                if (log->count == log->room || open_spans == log->room) log->grow(log);
                // Inside quotes a scan of its own would start in another state: not written down.
                uint32_t slot = kNotLogged;
                if (!quoted) {
                    slot = log->count++;
                    // Entered as running to the end, so a bracket that never closes needs no
                    // correction after the loop.
                    log->spans[slot] = {static_cast<uint32_t>(ps->p - ps->text), kBracketToEnd};
                }
                // Unlogged brackets are pushed too, so that each inner "]" pops the entry of its
                // own "[".
                log->pending[open_spans++] = slot;
            }
        } else if (c == ']' && brace == 0) {
            if (--depth == 0) {
                g_bracket_bytes += static_cast<uint64_t>(ps->p - start);
                finish(ps, start, PT_CMD);
                advance(ps, 1);
                return 0;
            }
            if (log) {
                uint32_t slot = log->pending[--open_spans];
                if (slot != kNotLogged) log->spans[slot].close = static_cast<uint32_t>(ps->p - ps->text);
            }
        } else if (c == '\\') {
            // Together with the advance at the loop's end this passes over the escaped character,
            // so "\]" closes nothing.
            if (ps->len > 1) advance(ps, 1);
        } else if (c == '{' && !quoted) {
            // While brace is above 0 brackets are plain text: "[a {]} b]" ends at its last "]". A
            // stray "}" is ignored, since a negative count would stop brackets from being
            // recognised.
            ++brace;
        } else if (c == '}' && !quoted && brace > 0) {
            --brace;
        }
        advance(ps, 1);
    }
    // Unterminated: the rest of the text is the command, and so it is for the brackets left open.
    g_bracket_bytes += static_cast<uint64_t>(ps->p - start);
    finish(ps, start, PT_CMD);
    return 0;
}

int moxelParseVariable(moxelParser* ps) {
    // These fields survive from the previous variable token and must be reset before any of the
    // returns below.
    ps->has_subscript = 0;
    ps->subscript_start = ps->subscript_end = nullptr;
    ps->subscript_len = 0;
    const char* dollar = ps->p;
    advance(ps, 1);
    const char* start = ps->p;  // with "$$x" this is the second "$"
    while (ps->len > 0 && *ps->p == '$') advance(ps, 1);
    if (ps->len > 0 && (*ps->p == '(' || *ps->p == ')')) return 1;
    // Consumed before name is noted, so a bare "$::" counts as naming nothing and takes the rewind
    // below.
    if (ps->len >= 2 && ps->p[0] == ':' && ps->p[1] == ':') advance(ps, 2);
    const char* name = ps->p;
    // The braces stay in the token text: "${a b}" gives "{a b}". Without a matching "}" the rest
    // of the text has been consumed by the time the error is returned.
    if (ps->len > 0 && *ps->p == '{') {
        int depth = 0;
        bool closed = false;
        while (ps->len > 0) {
            char c = *ps->p;
            advance(ps, 1);
            if (c == '{') {
                ++depth;
            } else if (c == '}' && depth > 0 && --depth == 0) {
                closed = true;
                break;
            }
        }
        if (!closed) return 1;
    } else {
        while (ps->len > 0) {
            unsigned char c = static_cast<unsigned char>(*ps->p);
            if (is_name_char(c)) {
                // "a::b" is one name, while three colons in a row end it: "$a:::b" reads only "a".
                advance(ps, 1);
            } else if (c == ':' && ps->len >= 2 && ps->p[1] == ':' &&
                       !(ps->len >= 3 && ps->p[2] == ':')) {
                advance(ps, 2);
            } else {
                break;
            }
        }
    }
    if (ps->p == name) {
        // Nothing names a variable: the "$" stands for itself; what follows is scanned anew.
        ps->len += static_cast<int>(ps->p - start);
        // The length is restored first because it is computed from the old p, and finish needs the
        // new p to make a token of exactly one "$".
        ps->p = start;
        finish(ps, dollar, PT_STR);
        return 0;
    }
    // The token covers the name only; a subscript is reported in its own fields. For "$a(b(1))"
    // the matching ")" is at k = 5, giving subscript "b(1)" of length 4. If the parentheses never
    // balance, has_subscript stays 0 and the "(" is left for the next token.
    finish(ps, start, PT_VAR);
    if (ps->len > 0 && *ps->p == '(') {
        int depth = 0;
        for (int k = 0; k < ps->len; ++k) {
            char c = ps->p[k];
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ps->has_subscript = 1;
                ps->subscript_start = ps->p + 1;
                ps->subscript_end = ps->p + k;
                ps->subscript_len = k - 1;
                advance(ps, k + 1);
                break;
            }
        }
    }
    return 0;
}

int moxelParseBraced(moxelParser* ps) {
    advance(ps, 1);  // the "{"
    const char* start = ps->p;
    if (ps->len >= 2 && ps->p[0] == '*' && ps->p[1] == '}') {
        // "{*}" followed by a blank or tab is a parse error. At the end of the text the NUL stands
        // in, so the marker is accepted there.
        char after = ps->len >= 3 ? ps->p[2] : '\0';
        if (after == ' ' || after == '\t') return 1;
        advance(ps, 2);
        finish(ps, ps->p, PT_EXPAND);
        return 0;
    }
    int depth = 1;
    bool quoted = false;
    while (ps->len > 0) {
        char c = *ps->p;
        // Tested before quotes and braces, so an escaped one changes neither the quote state nor
        // the depth.
        if (c == '\\') {  // a pair of backslashes, or a backslash and the character it escapes
            advance(ps, 2);
            continue;
        }
        // Braces inside quotes do not count: {a "}" b} ends at its last brace.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '{') {
            ++depth;
        } else if (!quoted && c == '}' && --depth == 0) {
            finish(ps, start, PT_STR);
            advance(ps, 1);
            return 0;
        }
        advance(ps, 1);
    }
    finish(ps, start, PT_STR);  // unterminated: the rest of the text
    return 0;
}

// Reads one piece of a word; insidequote carries an open quote over to the following calls. The
// word "$x" in double quotes comes out as an empty PT_ESC, PT_VAR x and another empty PT_ESC that
// consumes the closing quote.
int moxelParseWord(moxelParser* ps) {
    int prev = ps->type;
    // After PT_VAR or PT_CMD the word is still going on: a "{" there is plain text, and a quote is
    // left to the loop, which can close the quoted word with it.
    if (prev == PT_SEP || prev == PT_EOL || prev == PT_STR || prev == PT_EXPAND || prev == PT_ESC) {
        if (ps->len > 0 && *ps->p == '{') return moxelParseBraced(ps);
        if (ps->len > 0 && *ps->p == '"') {
            ps->insidequote = 1;
            advance(ps, 1);
        }
    }
    const char* start = ps->p;
    while (ps->len > 0) {
        char c = *ps->p;
        if (is_word_end(c)) {
            if (!ps->insidequote) break;
        } else if (c == '"') {
            if (ps->insidequote) {
                ps->insidequote = 0;
                if (ps->len >= 2 && ps->p[1] == ')') {
                    advance(ps, 1);
                    finish(ps, start, PT_ESC);  // the quote stays as the last character
                } else {
                    finish(ps, start, PT_ESC);
                    advance(ps, 1);
                }
                return 0;
            }
            ps->insidequote = 1;  // a quote inside a bare word stays in its text
        } else if (c == '$' || c == '[') {
            // Ends the piece so that the next call dispatches on this character. Directly before a
            // quote, "$" and "[" are ordinary text.
            if (!(ps->len >= 2 && ps->p[1] == '"')) break;
        } else if (c == '\\' && ps->len >= 2) {
            char n = ps->p[1];
            if (ps->insidequote) {
                // Inside quotes only these characters are skipped along with their backslash,
                // which keeps an escaped quote from closing the word.
                if (std::strchr("$\"{}[()]\\ ", n)) advance(ps, 1);
            } else {
                advance(ps, 1);
                if (n == ' ' && ps->len >= 2) advance(ps, 1);
            }
        }
        advance(ps, 1);
    }
    finish(ps, start, PT_ESC);
    return 0;
}

int moxelNextToken(moxelParser* ps) {
    for (;;) {
        if (ps->len <= 0) {
            int prev = ps->type;
            const char* at = ps->p;
            // An empty text still gives one end of command first (nothing read yet: start NULL).
            bool fresh = ps->start == nullptr && at == ps->text && ps->text;
            ps->start = at;
            ps->end = token_end(at, 0);
            // After a last word the end is reported twice, first as PT_EOL and then as PT_EOF, so
            // the last command is ended even without a newline. Further calls keep returning
            // PT_EOF.
            ps->type = ((prev == PT_EOL && !fresh) || prev == PT_EOF) ? PT_EOF : PT_EOL;
            return 0;
        }
        if (!ps->p) {
            ps->type = PT_EOF;
            return 0;
        }
        char c = *ps->p;
        switch (c) {
            case ' ':
            case '\t':
            case '\r': {
                // Within an open quote blanks are part of the word, as are newlines and semicolons
                // below.
                if (ps->insidequote) return moxelParseWord(ps);
                const char* start = ps->p;
                bool line_end = false;
                while (ps->len > 0) {
                    char d = *ps->p;
                    if (d == '\n' || d == '\r') {
                        line_end = true;
                    } else if (d != ' ' && d != '\t') {
                        break;
                    }
                    advance(ps, 1);
                }
                // Blanks after an end of command stay PT_EOL, so an indented "#" still opens a
                // comment. The previous type is read here before finish replaces it.
                finish(ps, start, (line_end || ps->type == PT_EOL) ? PT_EOL : PT_SEP);
                return 0;
            }
            case '\n':
            case ';':
                if (ps->insidequote) return moxelParseWord(ps);
                return moxelParseEndOfLine(ps);
            case '#':
                // Only where a command could begin; in "a #b" the "#b" is an ordinary word.
                if (ps->type == PT_EOL) {
                    moxelSkipComment(ps);
                    continue;
                }
                return moxelParseWord(ps);
            // Variables and brackets are dispatched without asking about insidequote, which is how
            // they are recognised inside quoted words.
            case '$':
                return moxelParseVariable(ps);
            case '[':
                return moxelParseBracketCommand(ps);
            default:
                return moxelParseWord(ps);
        }
    }
}
