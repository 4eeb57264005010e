// rtf_text.cpp -- the minimal RTF document writer.
#include "plugins/rtf/rtf_text.h"

#include <cstdio>
#include <cstring>

// Builds a small RTF document as one string: header, font table, colour table, then the body.
// rtf_document puts the parts together and passes text and font names through the escaping
// functions, so that their backslashes and braces do not act as markup. The colour table goes in
// unescaped, which is why callers run rtf_colour_table_ok on it first; the default here has an
// empty first entry, then red, green and blue.
const char* const kRtfDefaultColourTable =
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red0\\green0\\blue255;}";

namespace {

void hex_byte(std::string& out, unsigned char b) {
    char text[8];
    snprintf(text, sizeof text, "\\'%02x", b);
    out += text;
}

// The code point of the UTF-8 sequence at s[i] and its length; 0 when it is not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
size_t utf8_at(const std::string& s, size_t i, unsigned* code) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    // Bytes from 0xF5 up land in the three-byte case above and are ruled out here.
    if (c >= 0xF5) n = 0;
    if (n == 0 || i + n > s.size()) return 0;
    // The mask keeps the lead byte's own bits, and each later byte adds six: C3 A9 gives 3, then 3
    // << 6 | 0x29 = 0xE9.
    unsigned v = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = v << 6 | (b(i + k) & 0x3F);
    }
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *code = v;
    return n;
}

// \uN takes a signed 16-bit N; characters past U+FFFF go as a surrogate pair. The one fallback
// character (\uc1) that readers without Unicode show is "?", written \'3f: some readers take a
// bare "?" there for more than the one character.
void unicode(std::string& out, unsigned code) {
    auto unit = [&](unsigned u) {
        out += "\\u" + std::to_string(u >= 0x8000 ? static_cast<int>(u) - 0x10000 : static_cast<int>(u)) + "\\'3f";
    };
    if (code < 0x10000) {
        unit(code);
    } else {
        code -= 0x10000;
        unit(0xD800 + (code >> 10));
        unit(0xDC00 + (code & 0x3FF));
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string rtf_escape_text(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The space ends the control word; without it a following letter would be read as part
            // of \par.
            out += "\r\n\\par ";
            i += 2;
            continue;
        } else if (u >= 0x80) {
            unsigned code = 0;
            size_t n = utf8_at(text, i, &code);
            if (n) {
                unicode(out, code);
                i += n;
                continue;
            }
            // A byte that starts no valid UTF-8 is kept as a single hex escape, and decoding tries
            // again at the next byte.
            hex_byte(out, u);
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

std::string rtf_escape_font(const std::string& name) {
    std::string out;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else if (c == ';' || u < 0x20 || u >= 0x80) {
            // A semicolon ends a name in the font table, so one inside the name has to be escaped.
            hex_byte(out, u);
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts a single colour group with nothing but blanks around it. Inside, only blanks, semicolons
// and the five listed words are allowed, each word with one to five digits, so the text can
// neither open another group nor bring in other markup.
bool rtf_colour_table_ok(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && is_blank(text[i])) ++i;
    static const char kOpen[] = "{\\colortbl";
    if (text.compare(i, sizeof kOpen - 1, kOpen) != 0) return false;
    i += sizeof kOpen - 1;
    static const char* const kWords[] = {"red", "green", "blue", "ctint", "cshade"};
    while (i < n && text[i] != '}') {
        if (is_blank(text[i]) || text[i] == ';') {
            ++i;
            continue;
        }
        if (text[i] != '\\') return false;
        ++i;
        size_t start = i;
        while (i < n && text[i] >= 'a' && text[i] <= 'z') ++i;
        std::string word = text.substr(start, i - start);
        bool known = false;
        for (const char* w : kWords) known = known || word == w;
        if (!known) return false;
        size_t digits = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == digits || i - digits > 5) return false;
    }
    // The text ran out before a closing brace.
    if (i >= n) return false;
    ++i;  // the closing brace
    while (i < n && is_blank(text[i])) ++i;
    return i == n;
}

std::string rtf_document(const std::string& text, const std::vector<std::string>& fonts, long long size,
                         const std::string& colour_table, bool raw) {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057";
    if (fonts.empty()) {
        out += "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}";
    } else {
        out += "{\\fonttbl";
        // \deff0 in the header makes font 0 the default, so the first name sets the body's font;
        // the others are there for raw text to select.
        for (size_t i = 0; i < fonts.size(); ++i)
            out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 " + rtf_escape_font(fonts[i]) + ";}";
        out += "}";
    }
    out += "\r\n{\\*\\generator MoxelRTF v1.08;}";
    out += "\r\n\\viewkind4\\uc1\\pard\\fs" + std::to_string(size * 2) + " \r\n";
    out += colour_table + "\r\n";
    // Raw text keeps its markup, so its braces have to balance: the brace added next closes the
    // document.
    out += raw ? text : rtf_escape_text(text);
    out += "}";
    return out;
}
