// The tokenizer behind moxelEval: it cuts a script into pieces (plain text, braced text, bracketed
// command, variable reference, separator, end of command, end of text, the {*} marker) and reports
// their bounds in the text. It never copies or changes the text and never decodes backslashes.
#pragma once

#include <cstdint>

// Token types.
enum : int {
    PT_ESC = 0,      // plain or double-quoted word piece (backslashes still in it)
    PT_STR = 1,      // braced word (text inside the outer braces); also a lone "$"
    PT_CMD = 2,      // bracketed command (text inside the outer brackets)
    PT_VAR = 3,      // variable reference
    PT_SEP = 4,      // blanks and tabs between words
    PT_EOL = 5,      // end of a command
    PT_EOF = 6,      // end of the text
    PT_FLOAT = 7,    // never produced
    PT_NONE = 8,     // never produced
    PT_EXPAND = 9,   // the {*} prefix (empty token text)
    PT_UNKNOWN = 10, // never produced
};

// A nested bracket as a scan from its "[" alone would match it: offsets of the "[" and of its
// "]" (kBracketToEnd: it runs to the end of the text). A scan from the outer "[" meets the same
// characters in the same state wherever the nested "[" was seen outside quotes and braces, so one
// scan of the outermost bracket matches every level inside it and the texts of the inner levels
// are not scanned again.
struct moxelBracketSpan {
    uint32_t open;
    uint32_t close;
};
constexpr uint32_t kBracketToEnd = UINT32_MAX;

// Spans matched by the scans of one enclosing text: sorted by open, in that text's offsets, which
// are this text's plus shift.
struct moxelBracketSource {
    const moxelBracketSpan* spans;
    uint32_t count;
    uint32_t shift;
};

// What the bracket scanner writes down while it scans; it calls grow for more room in both arrays
// when one is full (grow does not come back without it).
struct moxelBracketLog {
    moxelBracketSpan* spans;  // in the order of their "["
    uint32_t* pending;        // the spans still open during one scan
    uint32_t count;
    uint32_t room;
    void (*grow)(moxelBracketLog* log);
};

struct moxelParser {
    const char* text;  // the whole script
    const char* p;     // next character to read
    int len;           // characters left from p to the end
    const char* start; // first character of the current token
    const char* end;   // last character of the token (start - 1 when empty)
    int type;          // current token; the scanners read it as the previous one
    int insidequote;
    int has_subscript;
    const char* subscript_start;  // first character inside "(...)"
    const char* subscript_end;    // the closing ")"
    int subscript_len;
    // Optional, set by the caller after init: brackets matched by the scans of enclosing texts,
    // and the log the scanner fills with the nested brackets it matches itself.
    const moxelBracketSource* known;
    int known_sources;
    moxelBracketLog* log;
};

void moxelParserInit(moxelParser* parser, const char* text);
// The same over the first len bytes of text (a NUL before that still ends it). Nested commands
// are parsed this way in place, without a copy of their text.
void moxelParserInitSpan(moxelParser* parser, const char* text, int len);
// 0 with the token in type/start/end (and the subscript fields for PT_VAR), 1 on a parse error.
int moxelNextToken(moxelParser* parser);
// Characters of the current token.
int moxelTokenLength(const moxelParser* parser);

// Characters the bracket scanner has read over the whole process (a test hook: nesting must not
// make it read the same text again at every level).
uint64_t moxelBracketBytesScanned();

// The scanners moxelNextToken dispatches to, each on the token's first character.
int moxelParseEndOfLine(moxelParser* parser);
int moxelParseBracketCommand(moxelParser* parser);
int moxelParseVariable(moxelParser* parser);
int moxelParseBraced(moxelParser* parser);
int moxelParseWord(moxelParser* parser);
int moxelSkipComment(moxelParser* parser);
