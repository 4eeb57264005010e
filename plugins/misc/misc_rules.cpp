/*
 * Decides whether IPv4 addresses and MAC texts fit given forms, and applies ROT13 to text. The
 * block, single-pattern and formatted-MAC tests go straight to the ipmatch library. The list
 * filter builds on them: it checks the address, splits the list at blanks, vets the pattern parts
 * and then tries the patterns in turn until one matches.
 */
#include "plugins/misc/misc_rules.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/ipmatch.h"

bool misc_ipv4_syntax(const char* text) { return ipv4_syntax(text, false); }
bool misc_match_cidr(const char* block, const char* address) { return match_cidr(block, address); }
bool misc_ip_match(const char* pattern, const char* address) { return ip_match(pattern, address); }
bool misc_is_formatted_mac(const char* text) { return is_formatted_mac(text); }

bool misc_ip_filter(const char* patterns, const char* address) {
    if (!misc_ipv4_syntax(address) || !patterns || strlen(patterns) > 255) return false;
    std::vector<std::string> list;
    std::string cur;
    // The loop also runs on the closing null, so that the last pattern is stored before the break.
    for (const char* p = patterns;; p++) {
        if (!*p || *p == ' ' || *p == '\t') {
            if (!cur.empty()) list.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    // Every pattern of 1 to 4 parts must have parts of 1 to 3 characters, not just the last one.
    bool checked = false;
    for (const std::string& pattern : list) {
        std::vector<std::string> parts = ip_split_dots(pattern.c_str());
        // A pattern with more than four parts isn't vetted, but the matching loop below still
        // tries it. A list made up only of such patterns is refused.
        if (parts.size() > 4) continue;
        checked = true;
        for (const std::string& part : parts)
            if (part.empty() || part.size() > 3) return false;
    }
    if (!checked) return false;
    for (const std::string& pattern : list)
        if (misc_ip_match(pattern.c_str(), address)) return true;
    return false;
}

bool misc_is_plain_mac(const char* text) {
    if (!text || strlen(text) != 12) return false;
    for (int i = 0; i < 12; i++)
        if (!isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::string misc_rot13(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) {
        // The remainder wraps the second half of the alphabet: "n" is 13, and (13 + 13) % 26 = 0
        // gives "a". Applying it twice restores the text.
        if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
    }
    return out;
}
