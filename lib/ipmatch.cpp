/*
 * Tests IPv4 addresses and MAC texts against fixed forms and patterns. The CIDR test first runs
 * the strict syntax check on both the address and the block's base, then compares the two numbers
 * under a mask. The wildcard test splits pattern and address at the dots and hands each pair of
 * parts to a three-character comparison that scores places. No state is kept between calls, and
 * input that breaks a rule simply yields false.
 */
#include "lib/ipmatch.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/digest.h"

namespace {

bool empty(const char* s) { return !s || !*s; }


}  // namespace

// A new part starts at each dot, so n dots give n + 1 parts and "10." gives "10" and "". The text
// must not be null; ip_match checks that before calling.
std::vector<std::string> ip_split_dots(const char* text) {
    std::vector<std::string> out(1);
    for (const char* p = text; *p; p++) {
        if (*p == '.') out.emplace_back();
        else out.back() += *p;
    }
    return out;
}

namespace {

bool same_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// One component of IPMatch: equality, "*", or the three-place rule for short components.
bool component_match(const std::string& pattern, const std::string& address) {
    // Whole equality and a lone "*" are settled here, so an empty pattern part matches only an
    // empty address part.
    if (same_nocase(pattern, address) || pattern == "*") return true;
    if (pattern.empty() || pattern.size() > 5) return false;
    auto prepare = [](std::string s) {
        s = s.substr(0, 4);
        size_t a = s.find_first_not_of('.'), b = s.find_last_not_of('.');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    std::string p = prepare(pattern), a = prepare(address);
    int n = static_cast<int>(p.size());
    char pf[3] = {' ', ' ', ' '}, af[3] = {' ', ' ', ' '};
    for (size_t i = 0; i < 3 && i < p.size(); i++) pf[i] = p[i];
    for (size_t i = 0; i < 3 && i < a.size(); i++) af[i] = a[i];
    bool star_first = !p.empty() && p[0] == '*';
    bool has_star = p.find('*') != std::string::npos;
    auto right_align = [](char* f) {
        std::string t;
        for (int i = 0; i < 3; i++)
            if (f[i] != ' ') t += f[i];
        std::string r = std::string(3 - t.size(), ' ') + t;
        memcpy(f, r.data(), 3);
    };
    // A leading star or no star lines both sides up on their last character: "*5" against "15"
    // becomes " *5" and " 15". With a later star both stay left-aligned, so the leading characters
    // meet.
    if (star_first || !has_star) {
        right_align(pf);
        right_align(af);
    }
    if (star_first) {
        int count = 0;
        for (int i = 0; i < 3; i++)
            if (pf[i] != ' ' && pf[i] != '*' && (pf[i] == af[i] || (pf[i] == '?' && af[i] != ' '))) count++;
        // Each pattern character besides the star must have matched: "*5" against "125" counts 1,
        // and n - 1 is 1.
        return count == n - 1;
    }
    // Without a star the target is the address's digit count, so "?" stands for exactly one digit:
    // "1?" scores 2 against "12", but against "125" it scores 0 where 3 is needed.
    const char* counted = has_star ? pf : af;
    int f = 0;
    for (int i = 0; i < 3; i++)
        if (isdigit(static_cast<unsigned char>(counted[i])) || counted[i] == '?') f++;
    int score = 0;
    for (int i = 0; i < 3; i++) {
        if (pf[i] == ' ') continue;
        if ((pf[i] == '?' && af[i] != ' ') || pf[i] == af[i]) {
            score++;
        } else if (pf[i] == '*') {
            if (score > 0) return true;
            // From here the score can no longer reach f, so the match fails: "2*" against "125"
            // ends with score -1 and f 2.
            f = i + 1;
        } else {
            score--;
        }
    }
    return score == f;
}

}  // namespace

bool ipv4_syntax(const char* text, bool lenient) {
    if (!text) return false;
    size_t len = strlen(text);
    if (len == 0 || len > 16) return false;
    int dots = 0, digits = 0, chars = 0, value = 0;
    for (size_t i = 0; i < len; i++) {
        char c = text[i];
        if (isdigit(static_cast<unsigned char>(c))) {
            // The three-digit limit also keeps value at 999 or less, so it cannot overflow.
            // Wildcards count in chars but not in digits.
            if (++digits > 3) return false;
            value = value * 10 + (c - '0');
            chars++;
        } else if (lenient && (c == '?' || c == '*')) {
            chars++;
        } else if (c == '.') {
            if (chars == 0 || ++dots > 3) return false;
            if (!lenient && value > 255) return false;
            digits = chars = value = 0;
        } else {
            return false;
        }
    }
    // No dot follows the last part, so its emptiness and range are checked here.
    return dots == 3 && chars > 0 && (lenient || value <= 255);
}

bool match_cidr(const char* block_text, const char* address_text) {
    // Both sides must be real addresses: a malformed text matches nothing (an allow-list must not
    // let it through as 0.0.0.0).
    if (!ipv4_syntax(address_text, false) || empty(block_text)) return false;
    const char* slash = strchr(block_text, '/');
    if (!slash || slash - block_text < 1 || slash - block_text > 15) return false;  // a full a.b.c.d is 15 characters
    std::string base(block_text, static_cast<size_t>(slash - block_text));
    while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.pop_back();
    if (!ipv4_syntax(base.c_str(), false)) return false;
    const char* n_text = slash + 1;
    if (!*n_text) return false;
    for (const char* p = n_text; *p; p++)
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
    // More than two digits become 99, which the range test below rejects, and atoi never sees a
    // number too large for it.
    int n = strlen(n_text) > 2 ? 99 : atoi(n_text);
    if (n < 1 || n > 32) return false;
    // Shifting a 32-bit value by 32 is undefined, so n = 32 has its own case. For n = 24 the shift
    // leaves 0xFF and the mask is 0xFFFFFF00.
    uint32_t mask = n == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> n);
    return ((ip_to_long(address_text) & mask) == (ip_to_long(base.c_str()) & mask));
}

bool ip_match(const char* pattern_text, const char* address_text) {
    if (empty(pattern_text) || empty(address_text)) return false;
    std::vector<std::string> p = ip_split_dots(pattern_text), a = ip_split_dots(address_text);
    if (a.size() != 4 || p.empty() || p.size() > 4) return false;
    for (size_t i = 0; i < p.size(); i++)
        if (!component_match(p[i], a[i])) return false;
    return true;
}

bool is_formatted_mac(const char* text) {
    if (!text || strlen(text) != 17) return false;
    for (int i = 0; i < 17; i++) {
        // Dashes belong at indexes 2, 5, 8, 11 and 14; every other place takes a hex digit of
        // either case.
        bool dash = i % 3 == 2;
        if (dash ? text[i] != '-' : !isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}
