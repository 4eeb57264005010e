// The minimal RTF document the rtf command writes: a fixed header, a font table, a colour table
// and the text with RTF escapes and paragraph marks.
#pragma once

#include <string>
#include <vector>

// The text as RTF: "\", "{" and "}" escaped, "\par " after each CR LF pair (the pair stays), a
// character of valid UTF-8 as "\uN\'3f" (with "?" for readers without Unicode) and any other
// byte of 0x80 and above as "\'hh".
std::string rtf_escape_text(const std::string& text);
// A font name for the font table: "\", "{" and "}" escaped, ";" (which would end the entry),
// control characters and bytes of 0x80 and above as "\'hh".
std::string rtf_escape_font(const std::string& name);
// True when the text is one colour-table group, "{\colortbl ...}" holding only colour entries
// (\redN, \greenN, \blueN, \ctintN, \cshadeN, ";" and blanks): nothing else can get into the
// document through it.
bool rtf_colour_table_ok(const std::string& text);
// The default colour table: red, green and blue.
extern const char* const kRtfDefaultColourTable;

// The whole document. fonts empty: Arial alone. size in points (above 0). raw: the text is
// RTF already and goes in unchanged.
std::string rtf_document(const std::string& text, const std::vector<std::string>& fonts, long long size,
                         const std::string& colour_table, bool raw);
