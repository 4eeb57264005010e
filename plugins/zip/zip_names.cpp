/*
 * Expands file patterns into paths and derives member names from paths. Expansion splits a pattern
 * at its last separator, lists the matching files of that folder and, when recursive, repeats the
 * same name pattern in each subfolder. Results are appended, so several patterns can fill one
 * list.
 */
#include "plugins/zip/zip_names.h"

#include <cstring>

#include "platform/filesystem.h"

namespace {

constexpr uint32_t kDirectory = 0x10;

// Folder part (with its trailing separator) and file-name part of a file pattern.
void split_pattern(const std::string& pattern, std::string& folder, std::string& name) {
    size_t cut = pattern.find_last_of("/\\");
    folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    name = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    // A pattern ending in a separator, such as "data/", selects "*.*" in that folder.
    if (name.empty()) name = "*.*";
}

// Entries of one folder matching pattern: files, or (folders) the subfolders.
std::vector<std::string> entries(const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    fs_find_data data;
    fs_find* search = fs_find_first(pattern.c_str(), &data);
    if (!search) return names;
    do {
        // Following "." or ".." would make the recursion revisit the same folders without end.
        if (strcmp(data.name, ".") == 0 || strcmp(data.name, "..") == 0) continue;
        bool is_dir = (data.attributes & kDirectory) != 0;
        if (is_dir == folders) names.push_back(data.name);
    } while (fs_find_next(search, &data));
    fs_find_close(search);
    return names;
}

void expand(const std::string& folder, const std::string& name, bool recursive, std::vector<std::string>& out) {
    for (const std::string& file : entries(folder + name, false)) out.push_back(folder + file);
    if (!recursive) return;
    for (const std::string& sub : entries(folder + "*.*", true)) expand(folder + sub + "/", name, true, out);
}

}  // namespace

std::string zip_inner_name(const std::string& path) {
    std::string rest = path;
    // The last ":": after the first one a second drive ("a:C:/x") would still be there.
    size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        rest.erase(0, colon + 1);
        rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    }
    size_t start = rest.find_first_not_of('.');
    // Only dots at the very start go: ".profile" becomes "profile", but "a/.profile" keeps its
    // dot.
    rest.erase(0, start == std::string::npos ? rest.size() : start);
    std::string name, part;
    // The added separator makes the loop flush the last part too.
    rest += '/';
    for (char c : rest) {
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        // ".." is dropped, not resolved: "C:\data\..\a.txt" gives "data/a.txt".
        if (!part.empty() && part != "." && part != "..") name += (name.empty() ? "" : "/") + part;
        part.clear();
    }
    return name;
}

void zip_expand_pattern(const std::string& pattern, bool recursive, std::vector<std::string>& out) {
    std::string folder, name;
    split_pattern(pattern, folder, name);
    expand(folder, name, recursive, out);
}
