#include "platform/private_profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error_numbers.h"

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
        size_t nul = text.find('\0', i);
        lines.push_back({i, end, next, nul < end ? nul : end});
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

bool is_key_line(const std::string& text, const Line& l, const char* key) {
    size_t eq = text.find('=', l.begin);
    if (eq == std::string::npos || eq >= l.seen) return false;
    return same(trimmed(text, l.begin, eq), key);
}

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

void apply(std::string& text, const char* section, const profile_entry& e, const std::string& eol) {
    std::vector<Line> lines = split_lines(text);
    size_t head = 0, stop = 0;
    if (!find_section(text, lines, section, 0, &head, &stop)) {
        if (!e.value) return;
        if (!text.empty() && text.back() != '\n') text += eol;
        text += "[" + std::string(section) + "]" + eol + e.key + "=" + e.value + eol;
        return;
    }
    if (!e.value) {
        for (size_t i = stop; i-- > head + 1;)
            if (is_key_line(text, lines[i], e.key)) text.erase(lines[i].begin, lines[i].next - lines[i].begin);
        return;
    }
    std::string entry = std::string(e.key) + "=" + e.value;
    for (size_t i = head + 1; i < stop; ++i) {
        if (!is_key_line(text, lines[i], e.key)) continue;
        text.replace(lines[i].begin, lines[i].end - lines[i].begin, entry);
        return;
    }
    // A new key goes after the section's last line that is not empty.
    size_t last = head;
    for (size_t i = head + 1; i < stop; ++i)
        if (!is_empty_line(text, lines[i])) last = i;
    const Line& l = lines[last];
    if (l.next == l.end) {  // the text's last line, without a line end
        text.insert(l.next, eol + entry + eol);
    } else {
        text.insert(l.next, entry + eol);
    }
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
    std::string eol = line_end_of(text);
    for (int i = 0; i < count; ++i)
        if (entries[i].key) apply(text, section, entries[i], eol);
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
    int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) return failed(errno);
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
