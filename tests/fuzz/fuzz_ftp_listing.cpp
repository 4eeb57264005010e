// The FTP plug-in's listing reader (compiled in from its own source) on hostile server text. The
// first byte picks MLSD or LIST; the rest is the listing. Every entry comes from one line, names a
// part of that line and has a size in range; an empty line gives none. A name and size taken from
// the input, written as an MLSD, Unix and DOS line, read back as they were.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/ftp/ftp_listing.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

void check_entry(const std::string& line, const ftp_entry& e) {
    check(!line.empty());
    check(!e.name.empty() && e.name != "." && e.name != "..");
    check(line.find(e.name) != std::string::npos);
    check(e.size >= 0);
}

void check_written(const std::string& line, bool mlsd, const std::string& name, int64_t size, bool folder) {
    ftp_entry e;
    check(mlsd ? ftp_parse_mlsd_line(line, &e) : ftp_parse_list_line(line, &e));
    check(e.name == name);
    check(e.size == size);
    check(e.folder == folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool mlsd = data[0] & 1;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<ftp_entry> all;
    ftp_parse_listing(text, mlsd, all);
    // The whole text reads as its lines one by one.
    size_t next = 0;
    for (const std::string& line : lines_of(text)) {
        ftp_entry e;
        bool named = mlsd ? ftp_parse_mlsd_line(line, &e) : ftp_parse_list_line(line, &e);
        if (!named) continue;
        check_entry(line, e);
        check(next < all.size());
        check(all[next].name == e.name && all[next].size == e.size && all[next].folder == e.folder);
        ++next;
    }
    check(next == all.size());
    ftp_entry none;
    check(!ftp_parse_mlsd_line("", &none) && !ftp_parse_list_line("", &none));

    // A written line reads back: the first line of the input, less its leading blanks, is the name.
    std::string name = lines_of(text).empty() ? "" : lines_of(text)[0];
    name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
    if (name.empty() || name == "." || name == ".." || name.find('\r') != std::string::npos) return 0;
    int64_t bytes = static_cast<int64_t>(data[0] >> 1) * 1000003 * static_cast<int64_t>(size);
    const bool folder = data[0] & 2;
    const std::string digits = std::to_string(bytes);
    check(ftp_digits_value(digits) == bytes);
    check_written(std::string("Type=") + (folder ? "dir" : "file") + ";Size=" + (folder ? "0" : digits) +
                      ";modify=20240101000000; " + name,
                  true, name, folder ? 0 : bytes, folder);
    check_written(std::string(folder ? "d" : "-") + "rw-r--r--   1 owner  group " + (folder ? "4096" : digits) +
                      " Jan  1  2024 " + name,
                  false, name, folder ? 4096 : bytes, folder);
    if (!folder)
        check_written("01-01-24  10:15AM   " + digits + " " + name, false, name, bytes, false);
    else
        check_written("01-01-24  10:15AM   <DIR>   " + name, false, name, 0, true);
    return 0;
}
