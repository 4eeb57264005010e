// The INI reader of the ini plug-in and the profile writer it writes through (both compiled in from
// their own sources). The input's first line names "section key value"; the rest is the file.
// Whatever the file holds, a key the writer sets reads back as its value, a key it deletes reads
// as missing, and a section it deletes has no keys left.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/private_profile.h"
#include "plugins/ini/ini_text.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

std::string word(std::string& line) {
    size_t blank = line.find(' ');
    std::string w = line.substr(0, blank);
    line = blank == std::string::npos ? "" : line.substr(blank + 1);
    return w;
}

// What the reader gives back for a written value: cut at ";", trimmed of blanks and tabs.
std::string as_read(std::string v) {
    size_t semi = v.find(';');
    if (semi != std::string::npos) v.resize(semi);
    size_t b = v.find_first_not_of(" \t"), e = v.find_last_not_of(" \t");
    return b == std::string::npos ? "" : v.substr(b, e - b + 1);
}

// Names the writer takes and the reader finds by: no line break or NUL, no blank at either end,
// not starting a section or a comment.
bool clean_name(const std::string& s) {
    if (s.empty() || s.find_first_of(std::string("\r\n\0=];", 6)) != std::string::npos) return false;
    if (s[0] == '[' || s[0] == ' ' || s[0] == '\t' || s.back() == ' ' || s.back() == '\t') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t lf = input.find('\n');
    std::string first = input.substr(0, lf);
    std::string text = lf == std::string::npos ? "" : input.substr(lf + 1);
    std::string section = word(first), key = word(first), value = first;
    if (section.empty()) section = "S";
    if (key.empty()) key = "k";

    std::string found;
    ini_find_value(text, section.c_str(), key.c_str(), &found);
    ini_section_lines(text, section.c_str());
    if (!clean_name(section) || !clean_name(key)) return 0;
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return 0;

    std::string edited = text;
    profile_entry set = {key.c_str(), value.empty() ? nullptr : value.c_str()};
    profile_edit_text(edited, section.c_str(), &set, 1);
    bool got = ini_find_value(edited, section.c_str(), key.c_str(), &found);
    if (value.empty()) {
        check(!got);
    } else {
        check(got && found == as_read(value));
    }

    std::string gone = text;
    profile_edit_text(gone, section.c_str(), nullptr, 0);
    check(ini_section_lines(gone, section.c_str()).empty());
    return 0;
}
