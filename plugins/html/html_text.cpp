// The text work of the html command.
#include "plugins/html/html_text.h"

#include <strings.h>

#include <cstring>

namespace {

// Folds only the ASCII letters, so the result does not depend on the locale and other bytes pass
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares word with the text at position at, ignoring case. The caller must keep at within
// text.size(): the subtraction is unsigned, so a larger at would wrap and let the loop read past
// the end.
bool starts_nocase(const std::string& text, size_t at, const std::string& word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != lower(word[i])) return false;
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct entity {
    const char* name;
    char replacement;
};
// Each name includes its "&" and ";", so "&gt" without the semicolon stays as text. A replacement
// is one byte; those beyond ASCII are ISO-8859-1 codes, not UTF-8 sequences.
const entity kEntities[] = {{"&nbsp;", ' '},         {"&amp;", '&'},           {"&gt;", '>'},
                            {"&lt;", '<'},           {"&cent;", '\xA2'},       {"&pound;", '\xA3'},
                            {"&yen;", '\xA5'},       {"&copy;", '\xA9'},       {"&reg;", '\xAE'}};

}  // namespace

bool html_header(const std::string& text, std::string* header) {
    size_t at = text.find("\r\n\r\n");
    *header = at == std::string::npos ? "" : text.substr(0, at);
    return at != std::string::npos;
}

std::string html_header_field(const std::string& text, const std::string& field) {
    std::string name = field;
    while (!name.empty() && name.back() == ':') name.pop_back();
    if (text.empty() || name.empty()) return "";
    // The colon is part of the comparison, so "Content" does not match a line that starts with
    // "Content-Type:".
    name += ':';
    // Each line of the header, up to the first empty one.
    for (size_t line = 0; line < text.size();) {
        size_t end = text.find("\r\n", line);
        if (end == std::string::npos) end = text.size();
        if (end == line) break;
        if (starts_nocase(text, line, name)) {
            size_t value = line + name.size();
            while (value < end && text[value] == ' ') ++value;
            return text.substr(value, end - value);
        }
        line = end + 2;
    }
    return "";
}

std::string html_strip(const std::string& text, bool* empty) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            plain += text[i];
            continue;
        }
        size_t close = text.find('>', i);
        // A "<" that is never closed ends the scan, and everything from it on is dropped.
        if (close == std::string::npos) break;
        i = close;
    }
    *empty = plain.empty();
    std::string out;
    // Entities are replaced only after the tags are gone: "&lt;b&gt;" becomes "<b>" and is not
    // then taken for a tag.
    for (size_t i = 0; i < plain.size(); ++i) {
        bool replaced = false;
        if (plain[i] == '&') {
            for (const entity& e : kEntities) {
                if (starts_nocase(plain, i, e.name)) {
                    out += e.replacement;
                    // The loop's own ++i covers the last character: "&amp;" has five, so i moves
                    // four here and one there.
                    i += strlen(e.name) - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += plain[i];
    }
    return out;
}

std::string html_unescape(const std::string& text, bool block_low_bytes) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else if (text.size() - i < 3) {
            // fewer than two characters follow: the "%" is dropped
        } else {
            int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
            // -1 marks a pair that is not hexadecimal. For "%41" high is 4 and low is 1, which
            // gives 65, the letter "A".
            int byte = high < 0 || low < 0 ? -1 : high * 16 + low;
            if (byte > 0 && byte < 32 && block_low_bytes) {
                out += ' ';
                i += 2;
            } else if (byte > 0) {
                out += static_cast<char>(byte);
                i += 2;
            } else if (byte == 0 && block_low_bytes) {
                out += ' ';
                i += 2;
            } else {
                out += c;  // no byte to make: the characters stay
            }
        }
    }
    return out;
}

// The before string must not be text itself, because text is still read after *before is set.
bool html_chomp_tag(const std::string& text, bool brackets, std::string* tag, std::string* before, std::string* rest) {
    size_t open = text.find('<');
    if (open == std::string::npos) return false;
    *before = text.substr(0, open);
    size_t close = text.find('>', open);
    // One past the ">", or the end of text for an unclosed tag, which leaves *rest empty.
    size_t end = close == std::string::npos ? text.size() : close + 1;
    std::string raw = text.substr(open, end - open);
    if (!brackets) {
        raw.erase(0, 1);
        if (close != std::string::npos) raw.pop_back();
    }
    std::string cut;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        // A CR LF pair counts as one blank and then folds with its neighbours: "a \r\n b" comes
        // out as "a b".
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            c = ' ';
            ++i;
        }
        if (c == ' ' && !cut.empty() && cut.back() == ' ') continue;
        cut += c;
    }
    *tag = cut;
    *rest = text.substr(end);
    return true;
}
