// ini_text.cpp -- the INI plug-in's line scanner.
#include "plugins/ini/ini_text.h"

#include <strings.h>

#include <cstring>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Trailing blanks, then line feeds, then carriage returns, then any of them.
void strip_tail(std::string& line) {
    // strchr also finds the terminator of set, so without the test for '\0' a NUL at the end would
    // count as a member.
    auto drop = [&](const char* set) {
        while (!line.empty() && line.back() != '\0' && strchr(set, line.back())) line.pop_back();
    };
    // The order matters: in "a=1 \r\n" the blank is not last at this point, so it stays in the
    // line. ini_find_in_lines trims it from the value later.
    drop(" ");
    drop("\n");
    drop("\r");
    drop("\r\n");
}

bool empty(const char* s) { return !s || !*s; }

}  // namespace

std::vector<std::string> ini_section_lines(const std::string& text, const char* section) {
    std::vector<std::string> lines;
    bool inside = false;
    for (size_t i = 0; i < text.size();) {
        size_t lf = text.find('\n', i);
        size_t next = lf == std::string::npos ? text.size() : lf + 1;
        std::string line = text.substr(i, next - i);
        i = next;
        size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        strip_tail(line);
        if (line.empty()) continue;
        if (!inside) {
            if (line[0] != '[') continue;
            size_t close = line.find(']');
            // Position 2 is the earliest for a name of one character, as in "[a]"; "[]" is passed
            // over.
            if (close == std::string::npos || close < 2) continue;
            // Only the file's name is trimmed, so "[ Main ]" matches "main" but a section argument
            // with outer blanks matches nothing.
            inside = strcasecmp(trimmed(line.substr(1, close - 1)).c_str(), section) == 0;
            continue;
        }
        if (line[0] == '[') break;
        lines.push_back(line);
    }
    return lines;
}

bool ini_find_in_lines(const std::vector<std::string>& lines, const char* key, std::string* value) {
    size_t n = strlen(key);
    for (const std::string& l : lines) {
        size_t b = 0;
        while (b < l.size() && l[b] == ' ') ++b;
        size_t eq = l.find('=', b);
        // Comparing the length first keeps key "a" from matching "ab=1". For "  Port=80 ; x" and
        // key "port", b is 2 and eq is 6, the length 4 fits, and the value becomes "80".
        if (eq == std::string::npos || eq - b != n || strncasecmp(l.c_str() + b, key, n) != 0) continue;
        std::string v = l.substr(eq + 1);
        size_t semi = v.find(';');
        if (semi != std::string::npos) v.resize(semi);
        *value = trimmed(v);
        return true;
    }
    return false;
}

bool ini_find_value(const std::string& text, const char* section, const char* key, std::string* value) {
    // An empty key has length 0 and would match a line beginning with "=".
    if (empty(section) || empty(key)) return false;
    return ini_find_in_lines(ini_section_lines(text, section), key, value);
}
