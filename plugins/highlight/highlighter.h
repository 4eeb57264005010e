// The highlighter: one pass over a text, in HTML (font tags) or RTF (colour-table references),
// with the string and block-comment states kept between calls.
#pragma once

#include <string>
#include <vector>

enum class hl_language { script, asm_file, bat, html };

struct hl_state {
    bool html_in_string = false;
    bool rtf_in_string = false;
    bool rtf_in_block = false;
};

// The keywords of the language; for scripts and asm the commands are the interpreter's.
std::vector<std::string> hl_keywords(hl_language language, const std::vector<std::string>& commands);
std::string hl_highlight(const std::string& text, hl_language language, bool rtf,
                         const std::vector<std::string>& keywords, hl_state* state);
std::string hl_rtf_escape(const std::string& text);
