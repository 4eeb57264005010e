// The listing readers (see ftp_listing.h).
#include "plugins/ftp/ftp_listing.h"

#include <cctype>
#include <cstring>

namespace {

// The cast to unsigned char matters: tolower is undefined for a negative char, which bytes above
// 127 can be.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

bool is_digits(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int64_t ftp_digits_value(const std::string& t) {
    int64_t v = 0;
    for (char c : t) {
        // The bound is tested before the multiply: v up to 922337203685477579 leaves room for ten
        // times itself plus 9. A longer run gives the digits read so far, not an error.
        if (!isdigit(static_cast<unsigned char>(c)) || v > (INT64_MAX - 9) / 10) break;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool ftp_parse_mlsd_line(const std::string& line, ftp_entry* e) {
    size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    // Only the first blank separates, so "type=file;size=12; my file.txt" gives the name "my
    // file.txt", cut from the line itself to keep its case.
    e->name = line.substr(blank + 1);
    e->size = 0;
    e->folder = false;
    std::string facts = lower(line.substr(0, blank));
    size_t at = 0;
    bool typed = false;
    while (at < facts.size()) {
        size_t end = facts.find(';', at);
        std::string fact = facts.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (fact.rfind("type=", 0) == 0) {
            std::string type = fact.substr(5);
            // These two types stand for the listed folder itself and its parent, whatever name the
            // line gives them.
            if (type == "cdir" || type == "pdir") return false;
            e->folder = type == "dir";
            typed = true;
        } else if (fact.rfind("size=", 0) == 0) {
            e->size = ftp_digits_value(fact.substr(5));
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // A line without a type fact is refused. By then e is already partly filled, so its contents
    // count only when the result is true.
    return typed && !e->name.empty() && e->name != "." && e->name != "..";
}

bool ftp_parse_list_line(const std::string& line, ftp_entry* e) {
    // Fields separated by runs of blanks; pos[i] is where field i starts.
    std::vector<std::string> f;
    std::vector<size_t> pos;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        pos.push_back(i);
        f.push_back(line.substr(i, j - i));
        i = j;
    }
    e->size = 0;
    e->folder = false;
    if (f.size() >= 4 && isdigit(static_cast<unsigned char>(f[0][0])) && f[0].find('-') != std::string::npos) {
        // DOS: "01-31-21  10:15AM  <DIR>  name" or "01-31-21  10:15AM  1234 name".
        e->folder = f[2] == "<DIR>";
        // The third field is either "<DIR>" or a plain number; anything else is not an entry.
        if (!e->folder && !is_digits(f[2])) return false;
        if (!e->folder) e->size = ftp_digits_value(f[2]);
        // Cutting from the line, not joining fields, keeps runs of blanks inside the name.
        e->name = line.substr(pos[3]);
    } else if (f.size() >= 9 && strchr("-dlbcps", f[0][0])) {
        // Unix: "perms links owner group size month day time-or-year name".
        e->folder = f[0][0] == 'd';
        // A device line with "8, 0" in place of a size stops here, as "8," is not all digits.
        if (!is_digits(f[4])) return false;
        e->size = ftp_digits_value(f[4]);
        e->name = line.substr(pos[8]);
        if (f[0][0] == 'l') {
            size_t arrow = e->name.find(" -> ");
            // "latest -> v2" becomes "latest"; a link is reported as a file even if it leads to a
            // folder.
            if (arrow != std::string::npos) e->name.resize(arrow);
        }
    } else {
        return false;
    }
    return !e->name.empty() && e->name != "." && e->name != "..";
}

void ftp_parse_listing(const std::string& text, bool mlsd, std::vector<ftp_entry>& out) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A fresh entry for each line, so nothing from a refused line carries over.
        ftp_entry e;
        if (mlsd ? ftp_parse_mlsd_line(line, &e) : ftp_parse_list_line(line, &e)) out.push_back(e);
        if (end == std::string::npos) break;
        at = end + 1;
    }
}
