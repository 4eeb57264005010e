// ini_file.cpp -- the INI plug-in's reads and writes of keys in files.
#include "plugins/ini/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lib/files.h"
#include "platform/private_profile.h"

namespace {

bool empty(const char* s) { return !s || !*s; }

// Open failures worth waiting for: the file is busy or the call was interrupted.
bool passing(int err) { return err == EINTR || err == EBUSY || err == ETXTBSY || err == EAGAIN; }

bool has_line_break(const char* s) { return s && strpbrk(s, "\r\n") != nullptr; }

}  // namespace

bool ini_read_file(const char* file, std::string* text) {
    text->clear();
    // A missing file is turned away here, before the retry loop.
    if (empty(file) || !file_exists(file)) return false;
    FILE* f = nullptr;
    for (int attempt = 0; attempt < 500; ++attempt) {
        f = fopen(file, "rb");
        if (f || !passing(errno)) break;
        // A tenth of a second per attempt: a file that stays busy blocks the caller for about 50
        // seconds.
        struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (!f) return false;
    char block[65536];
    size_t n = 0;
    while ((n = fread(block, 1, sizeof block, f)) > 0) text->append(block, n);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. After an
    // error text still holds the part that was read.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

char* ini_read_value_alloc(const char* file, const char* section, const char* key) {
    if (empty(file) || empty(section) || empty(key)) return nullptr;
    std::string text, value;
    if (!ini_read_file(file, &text) || !ini_find_value(text, section, key, &value)) return nullptr;
    // One byte more than the value, for the terminator copied with it. The caller owns the block
    // and releases it with free.
    char* out = static_cast<char*>(malloc(value.size() + 1));
    if (out) memcpy(out, value.c_str(), value.size() + 1);
    return out;
}

int ini_write_value(const char* file, const char* section, const char* key, const char* value) {
    // The reader ends a key at its first "=" and a section name at its first "]", so names holding
    // these could not be found again.
    if (empty(file) || empty(section) || (key && strchr(key, '='))) return 0;
    if (has_line_break(section) || has_line_break(key) || has_line_break(value) || strchr(section, ']')) return 0;
    if (empty(key)) return profile_write_string(section, nullptr, nullptr, file);
    return profile_write_string(section, key, empty(value) ? nullptr : value, file);
}

int ini_read_array(const char* file, const char* prefix, std::vector<std::string>* array, int maximum,
                   const char* section) {
    if (maximum < 1 || empty(file) || empty(section) || !prefix) return 0;
    std::string text;
    if (!ini_read_file(file, &text)) return 0;
    std::vector<std::string> lines = ini_section_lines(text, section);
    int appended = 0;
    for (int i = 0; i < maximum; ++i) {
        // The first key is the bare prefix, which ini_write_array does not use. Reading back three
        // written elements, p1 to p3, therefore takes a maximum of at least 4.
        std::string key = i == 0 ? std::string(prefix) : prefix + std::to_string(i);
        std::string value;
        // An empty prefix makes the first key empty; it is skipped because an empty key would
        // match a line that starts with "=".
        if (key.empty() || !ini_find_in_lines(lines, key.c_str(), &value) || value.empty()) continue;
        array->push_back(value);
        ++appended;
    }
    return appended;
}

int ini_write_array(const char* file, const char* prefix, const std::vector<std::string>& array,
                    const char* section) {
    if (empty(file) || empty(section) || !prefix || has_line_break(section) || strchr(section, ']')) return 0;
    std::vector<std::string> keys;
    std::vector<profile_entry> entries;
    keys.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i) {
        std::string key = prefix + std::to_string(i + 1);
        // A skipped element leaves a gap in the numbering: if the second of three holds a line
        // break, p1 and p3 are written.
        if (key.find('=') != std::string::npos || has_line_break(key.c_str()) ||
            has_line_break(array[i].c_str()))
            continue;
        keys.push_back(key);
        // The entry borrows its value from array, which must stay unchanged until the write is
        // done. An empty element is passed as a null value, as ini_write_value does to delete a
        // key.
        entries.push_back({nullptr, array[i].empty() ? nullptr : array[i].c_str()});
    }
    // Key pointers are taken once keys is complete, since moving a string can move its characters.
    // Both vectors grow together, so index i means the same element in each.
    for (size_t i = 0; i < entries.size(); ++i) entries[i].key = keys[i].c_str();
    if (entries.empty()) return 0;
    if (!profile_write_entries(file, section, entries.data(), static_cast<int>(entries.size()))) return 0;
    return static_cast<int>(entries.size());
}
