/*
 * Finds a product's licence lines in a text file and boils their expiry dates down to the lowest,
 * highest or average time left. rlm_scan reads the whole file into lines, picks the date field of
 * each matching line, has rlm_parse_date check it, and measures from the given time in days,
 * months or years. Lines that do not match or hold no usable date are skipped without an error,
 * and the result code tells why there is no number.
 */
#include "plugins/rlm/rlm_scan.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Takes a three-letter English name in either case or one or two digits: "Feb" and "02" give 2,
// "13" gives 0, which means no month.
int month_of(const std::string& s) {
    if (s.size() == 3)
        for (int i = 0; i < 12; i++)
            if (strcasecmp(s.c_str(), kMonths[i]) == 0) return i + 1;
    if ((s.size() == 1 || s.size() == 2) && all_digits(s)) {
        int m = atoi(s.c_str());
        if (m >= 1 && m <= 12) return m;
    }
    return 0;
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    // The added space pushes out the last word. Runs of spaces make no empty words, and a tab does
    // not separate.
    for (char c : line + ' ') {
        if (c == ' ') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

std::string trim_lead(const std::string& s) {
    size_t i = s.find_first_not_of(" \t");
    return i == std::string::npos ? "" : s.substr(i);
}

// Whole calendar months from a to b (towards zero).
int64_t months_between(const struct tm& a, const struct tm& b) {
    int64_t m = (static_cast<int64_t>(b.tm_year) - a.tm_year) * 12 + (b.tm_mon - a.tm_mon);
    // A month counts only once its day is reached: from 31 January to 28 February is 0. The next
    // line does the same backwards, so 10 March to 20 February is 0 and not -1.
    if (m > 0 && b.tm_mday < a.tm_mday) m--;
    if (m < 0 && b.tm_mday > a.tm_mday) m++;
    return m;
}

}  // namespace

bool rlm_parse_date(const char* text, struct tm* out) {
    std::string t = text;
    // The bounds fit "1-1-2030" (8 characters) up to "31-dec-2030" (11).
    if (t.size() < 8 || t.size() > 11) return false;
    // One separator serves the whole date; a mixed "1/feb-2030" splits into two parts and is
    // refused by the count below.
    char sep = t.find('/') != std::string::npos ? '/' : '-';
    std::vector<std::string> parts;
    std::string cur;
    for (char c : t + sep) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (parts.size() != 3) return false;
    const std::string &d = parts[0], &m = parts[1], &y = parts[2];
    // A two-digit year would be a guess at the century: such a date is refused.
    if (!all_digits(d) || d.size() > 2 || !all_digits(y) || y.size() != 4) return false;
    int day = atoi(d.c_str()), month = month_of(m), year = atoi(y.c_str());
    if (day < 1 || day > 31 || month == 0 || year < 1 || year > 3000) return false;
    struct tm tm {};
    tm.tm_mday = day;
    tm.tm_mon = month - 1;
    tm.tm_year = year - 1900;
    tm.tm_isdst = -1;
    struct tm check = tm;
    // mktime moves a day that does not exist into the next month, so 31 February comes back with
    // another tm_mday. The caller's struct is written only after this check.
    if (mktime(&check) == static_cast<time_t>(-1) || check.tm_mday != day) return false;  // 31-feb
    *out = check;
    return true;
}

rlm_result rlm_scan(const char* path, const char* product, rlm_mode mode, rlm_unit unit, time_t now) {
    rlm_result r;
    struct stat st;
    // Tested before opening, so that a missing file (3) is told from one that cannot be read (4).
    if (stat(path, &st) != 0) {
        r.code = 3;
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    if (!in || lines.empty()) {
        r.code = 4;
        return r;
    }
    struct tm now_tm;
    localtime_r(&now, &now_tm);
    int64_t count = 0, low = 0, high = 0, sum = 0;
    bool permanent = false;
    // Every line counts, the last one too: a following line is only consulted when there is one.
    for (size_t i = 0; i < lines.size(); i++) {
        std::string line = trim_lead(lines[i]);
        const std::string* next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        // A line is passed over when the line after it contains this mark, before its own text is
        // looked at.
        if (next && next->find("_ck=0") != std::string::npos) continue;
        if (line.size() < 8 || strncasecmp(line.c_str(), "LICENSE ", 8) != 0) continue;
        std::vector<std::string> w = words_of(line);
        if (w.size() < 3 || strcasecmp(w[2].c_str(), product) != 0) continue;
        std::string field = w.size() > 4 ? w[4] : "";
        if (strcasecmp(product, "rp730") == 0) {
            if (!next) continue;
            std::vector<std::string> nw = words_of(trim_lead(*next));
            field = nw.size() > 1 ? nw[1] : "";
            if (field.size() >= 8 && strncasecmp(field.c_str(), "options=", 8) == 0) field = field.substr(8);
            // The following line has been used for the expiry, so the loop must not take it for a
            // line of its own.
            i++;
        }
        if (strcasecmp(field.c_str(), "permanent") == 0) {
            // Never expires: it bounds no count of days.
            permanent = true;
            continue;
        }
        struct tm expiry;
        if (field.size() < 9 || field.size() > 11 || !rlm_parse_date(field.c_str(), &expiry)) continue;
        int64_t value;
        if (unit == RLM_DAYS) {
            struct tm e = expiry;
            // Whole days towards zero: 36 hours ahead gives 1, and an expiry 12 hours ago gives 0.
            value = static_cast<int64_t>(difftime(mktime(&e), now)) / 86400;
        } else {
            value = months_between(now_tm, expiry);
            // Years come from whole months, so 23 months make 1.
            if (unit == RLM_YEARS) value /= 12;
        }
        // The first value sets both bounds; their starting zeros would otherwise count as a
        // licence.
        if (count == 0 || value < low) low = value;
        if (count == 0 || value > high) high = value;
        sum += value;
        count++;
    }
    if (count == 0) {
        // Permanent licences matter only when no dated one was counted.
        r.code = permanent ? 1 : 5;
        return r;
    }
    // count is at least 1 here, and the average drops its fraction: 10 and 15 give 12.
    r.value = mode == RLM_MIN ? low : mode == RLM_MAX ? high : sum / count;
    return r;
}
