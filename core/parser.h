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
};

void moxelParserInit(moxelParser* parser, const char* text);
// The same over the first len bytes of text (a NUL before that still ends it). Nested commands
// are parsed this way in place, without a copy of their text.
void moxelParserInitSpan(moxelParser* parser, const char* text, int len);
// 0 with the token in type/start/end (and the subscript fields for PT_VAR), 1 on a parse error.
int moxelNextToken(moxelParser* parser);
// Characters of the current token.
int moxelTokenLength(const moxelParser* parser);

// The scanners moxelNextToken dispatches to, each on the token's first character.
int moxelParseEndOfLine(moxelParser* parser);
int moxelParseBracketCommand(moxelParser* parser);
int moxelParseVariable(moxelParser* parser);
int moxelParseBraced(moxelParser* parser);
int moxelParseWord(moxelParser* parser);
int moxelSkipComment(moxelParser* parser);
