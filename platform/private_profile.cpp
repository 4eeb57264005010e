// private_profile.cpp -- the INI key writer that stands in for the profile API.
#include "platform/private_profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/filesystem.h"

namespace {

// One line of the text: [begin, end) without its line end, which runs to next. Names are looked
// for in [begin, seen) only: the reader cuts a line at a NUL byte.
struct Line {
    size_t begin, end, next, seen;
};

std::vector<Line> split_lines(const std::string& text) {
    std::vector<Line> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t lf = text.find('\n', i);
        size_t next = lf == std::string::npos ? text.size() : lf + 1;
        size_t end = lf == std::string::npos ? text.size() : lf;
        if (lf != std::string::npos && end > i && text[end - 1] == '\r') --end;
        // Only this line is searched: a search to the end of the text made every split quadratic.
        const void* nul = memchr(text.data() + i, '\0', end - i);
        size_t seen = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : end;
        lines.push_back({i, end, next, seen});
        i = next;
    }
    return lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text, size_t begin, size_t end) {
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The name of a section line; false for any other line.
bool section_name(const std::string& text, const Line& l, std::string* name) {
    if (l.seen == l.begin || text[l.begin] != '[') return false;
    size_t close = text.find(']', l.begin);
    if (close == std::string::npos || close >= l.seen || close < l.begin + 2) return false;
    *name = trimmed(text, l.begin + 1, close);
    return true;
}

bool starts_section(const std::string& text, const Line& l) { return l.seen > l.begin && text[l.begin] == '['; }

bool is_empty_line(const std::string& text, const Line& l) {
    for (size_t i = l.begin; i < l.seen; ++i)
        if (!is_blank(text[i])) return false;
    return true;
}

// The line end the file uses (that of its first line), CR LF when it has none.
std::string line_end_of(const std::string& text) {
    size_t lf = text.find('\n');
    if (lf == std::string::npos) return "\r\n";
    return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

// The first section of the name: the index of its line and of the line after its last one.
bool find_section(const std::string& text, const std::vector<Line>& lines, const char* section, size_t from,
                  size_t* head, size_t* stop) {
    std::string name;
    for (size_t i = from; i < lines.size(); ++i) {
        if (!section_name(text, lines[i], &name) || !same(name, section)) continue;
        size_t j = i + 1;
        while (j < lines.size() && !starts_section(text, lines[j])) ++j;
        *head = i;
        *stop = j;
        return true;
    }
    return false;
}

void delete_section(std::string& text, const char* section) {
    for (;;) {
        std::vector<Line> lines = split_lines(text);
        size_t head = 0, stop = 0;
        if (!find_section(text, lines, section, 0, &head, &stop)) return;
        size_t to = stop < lines.size() ? lines[stop].begin : text.size();
        text.erase(lines[head].begin, to - lines[head].begin);
    }
}

// The edited section as a list of lines, so that a write of many keys costs one pass over the text
// and each key a look-up, not a pass of its own.
struct EditLine {
    std::string text;  // without its line end
    std::string eol;   // the line's own end; empty on the text's last line when it has none
    bool empty;        // blanks only
};
using EditList = std::list<EditLine>;

std::string lower_key(const std::string& key) {
    std::string k = key;
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return k;
}

// The key of a key line (up to a NUL), lower-cased; false for any other line.
bool key_of(const std::string& text, size_t seen, std::string* key) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq >= seen) return false;
    *key = lower_key(trimmed(text, 0, eq));
    return true;
}

void apply_entries(std::string& text, const char* section, const profile_entry* entries, int count,
                   const std::string& eol) {
    std::vector<Line> lines = split_lines(text);
    size_t head = 0, stop = 0;
    bool found = find_section(text, lines, section, 0, &head, &stop);
    std::string before, after;
    EditList body;  // the section line first
    std::unordered_map<std::string, std::vector<EditList::iterator>> keys;
    EditList::iterator last;  // the section's last line that is not empty
    if (found) {
        before = text.substr(0, lines[head].begin);
        size_t to = stop < lines.size() ? lines[stop].begin : text.size();
        after = text.substr(to);
        for (size_t i = head; i < stop; ++i) {
            const Line& l = lines[i];
            std::string line = text.substr(l.begin, l.end - l.begin);
            body.push_back({line, text.substr(l.end, l.next - l.end), i > head && is_empty_line(text, l)});
            auto it = std::prev(body.end());
            std::string key;
            if (i > head && key_of(line, l.seen - l.begin, &key)) keys[key].push_back(it);
            if (!it->empty) last = it;
        }
    }
    bool changed = false;
    for (int n = 0; n < count; ++n) {
        const profile_entry& e = entries[n];
        if (!e.key) continue;
        if (!found) {
            if (!e.value) continue;
            // A missing section is added at the end of the text.
            before = text;
            if (!before.empty() && before.back() != '\n') before += eol;
            body.push_back({"[" + std::string(section) + "]", eol, false});
            last = body.begin();
            found = changed = true;
        }
        std::vector<EditList::iterator>& at = keys[lower_key(e.key)];
        if (!e.value) {
            for (EditList::iterator it : at) {
                if (it == last)
                    do --last;
                    while (last != body.begin() && last->empty);
                body.erase(it);
                changed = true;
            }
            at.clear();
            continue;
        }
        std::string entry = std::string(e.key) + "=" + e.value;
        changed = true;
        if (!at.empty()) {
            at.front()->text = entry;
            continue;
        }
        // A new key goes after the section's last line that is not empty.
        if (last->eol.empty()) last->eol = eol;  // the text's last line, without a line end
        last = body.insert(std::next(last), EditLine{entry, eol, false});
        at.push_back(last);
    }
    if (!changed) return;
    std::string out = std::move(before);
    for (const EditLine& l : body) {
        out += l.text;
        out += l.eol;
    }
    out += after;
    text = std::move(out);
}

bool read_all(int fd, std::string* text) {
    char block[65536];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text->append(block, static_cast<size_t>(n));
    }
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int failed(int err) {
    set_last_error(win_error_from_errno(err ? err : EIO));
    return 0;
}

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void profile_edit_text(std::string& text, const char* section, const profile_entry* entries, int count) {
    if (!section) return;
    if (!entries) {
        delete_section(text, section);
        return;
    }
    apply_entries(text, section, entries, count, line_end_of(text));
}

int profile_write_entries(const char* file, const char* section, const profile_entry* entries, int count) {
    if (!file || !*file || !section) return failed(EINVAL);
    // The file itself, when the name is a link to it.
    std::string path = file;
    char resolved[PATH_MAX];
    if (realpath(file, resolved)) path = resolved;

    std::string text;
    bool exists = false;
    struct stat st = {};
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        exists = true;
        bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && read_all(fd, &text);
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        if (!ok) return failed(err);
        if (!(st.st_mode & S_IWUSR)) {
            set_last_error(WIN_ERROR_ACCESS_DENIED);
            return 0;
        }
    } else if (errno != ENOENT) {
        return failed(errno);
    }

    std::string edited = text;
    profile_edit_text(edited, section, entries, count);
    if (exists ? edited == text : edited.empty()) return 1;

    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    fs_temp_signals_held hold;
    int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) return failed(errno);
    fs_temp_guard guard(name.data());
    hold.release();
    bool ok = write_all(out, edited) && fsync(out) == 0;
    int err = errno;
    if (ok) {
        if (exists) {
            // The owner stays where the writer may keep it (root may; others keep their own).
            int kept = fchown(out, st.st_uid, st.st_gid);
            (void)kept;
            ok = fchmod(out, st.st_mode & 07777) == 0;
        } else {
            ok = fchmod(out, new_file_mode()) == 0;
        }
        err = errno;
    }
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(name.data(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(name.data());
        return failed(err);
    }
    return 1;
}

int profile_write_string(const char* section, const char* key, const char* value, const char* file) {
    if (!key) return profile_write_entries(file, section, nullptr, 0);
    profile_entry e = {key, value};
    return profile_write_entries(file, section, &e, 1);
}
