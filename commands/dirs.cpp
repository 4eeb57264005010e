// dirs.cpp -- directory commands: listings, pattern deletes, folders, the current folder.
#include "commands/dirs.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "commands/escapes.h"
#include "commands/file_path.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/files.h"
#include "lib/listing.h"
#include "lib/strings.h"
#include "lib/system.h"
#include "platform/error_numbers.h"
#include "platform/filesystem.h"

namespace {

// Both separator forms count because add_sep also runs on text that has not been through slashed,
// such as the folder word of glob's -directory.
bool is_sep(char c) { return c == '/' || c == '\\'; }

// The search loops below skip these two names. In tree_walk, following them would lead back to the
// same folder or its parent.
bool dot_entry(const char* name) { return !strcmp(name, ".") || !strcmp(name, ".."); }

// A path that already ends in either separator stays as it is. An empty path would become "/", the
// root, so folder_prefix tests for empty first and collect_tree puts "." in its place.
void add_sep(std::string& path) {
    if (path.empty() || !is_sep(path.back())) path += '/';
}

std::string slashed(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// Works byte by byte, so the length stays the same. The unsigned cast keeps bytes above 0x7F from
// arriving as negative numbers.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower_ascii(static_cast<unsigned char>(c)));
    return text;
}

// The folder part of a pattern as a prefix: "/" separators and one trailing "/"; empty for none.
std::string folder_prefix(const std::string& pattern) {
    char dir[MAX_PATH_TEXT + 1];
    get_path(pattern.c_str(), dir, MAX_PATH_TEXT);
    std::string out = slashed(dir);
    if (!out.empty()) add_sep(out);
    return out;
}

// Empty when the pattern ends in its folder part, as "src/" does; collect_tree and glob then use
// "*.*" instead.
std::string name_part(const std::string& pattern) {
    char name[MAX_PATH_TEXT + 1];
    get_filename(pattern.c_str(), name);
    return name;
}

// Both forms end in a blank so that a size can follow directly. For when = 86399 the day-first
// form gives "01/01/1970 23:59:59 " and the other "1970/01/01 23:59 ", without seconds. gmtime_r
// makes the text independent of the local time zone.
std::string utc_stamp(int64_t when, bool day_first) {
    time_t t = static_cast<time_t>(when);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char text[64];
    if (day_first)
        snprintf(text, sizeof text, "%2.2i/%2.2i/%4.4i %2.2i:%2.2i:%2.2i ", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                 tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        snprintf(text, sizeof text, "%2.2i/%2.2i/%2.2i %2.2i:%2.2i ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                 tm.tm_hour, tm.tm_min);
    return text;
}

// A folder is judged by the folder bit of the mask alone. Anything else is taken when the mask
// shares a bit with 0x27, so a mask of 0x10 refuses files: 0x10 & 0x27 is 0.
bool takes(uint32_t mask, const fs_find_data& d) {
    // Files are taken whatever their attributes ("normal" ones too).
    return (d.attributes & FS_ATTR_DIRECTORY) ? (mask & FS_ATTR_DIRECTORY) != 0 : (mask & 0x27) != 0;
}

// The settings stay fixed for the whole walk; only the folder and the depth change from one level
// of run to the next. The out vector belongs to the caller and must outlive the walk. The members
// are filled by position in collect_tree, so their order matters.
struct tree_walk {
    std::string name_pattern;
    bool with_path, long_form;
    uint32_t mask;
    size_t max;  // 0: no limit
    std::vector<std::string>* out;

    // Counts everything in out, across all folders visited so far, so the limit holds for the
    // whole walk and not for each folder.
    bool full() const { return max && out->size() >= max; }

    // The folder's own entries, then the folders below it (links to folders are not followed,
    // so the walk never loops; the path limit ends it).
    void run(const std::string& dir, int depth) {
        fs_find_data e;
        std::string pattern = dir + name_pattern;
        // A pattern that is too long skips only this folder's own entries. The "*.*" search
        // further down may be shorter and still fit, so the folders below can still be visited.
        if (pattern.size() <= MAX_PATH_TEXT) {
            if (fs_find* s = fs_find_first(pattern.c_str(), &e)) {
                do {
                    // In a do loop, continue goes to the fs_find_next test, so a skipped entry
                    // still moves the search on.
                    if (dot_entry(e.name) || !takes(mask, e)) continue;
                    // Leaves by break and not by return, so that the search is still closed below.
                    if (full()) break;
                    std::string entry;
                    // The long form puts the stamp and the size before the optional folder, as in
                    // "1970/01/01 00:00 42 /tmp/a.txt". It shows the creation time, whereas the
                    // plain listing of ls shows the write time.
                    if (long_form) entry = utc_stamp(e.creation_time, false) + std::to_string(e.size) + " ";
                    if (with_path) entry += dir;
                    entry += e.name;
                    out->push_back(entry);
                } while (fs_find_next(s, &e));
                fs_find_close(s);
            }
        }
        // Subfolders need a second search with "*.*": a name pattern such as "*.c" would not find
        // a folder called "src", and its files would be missed. The mask plays no part here, so
        // folders are entered even when they are not listed.
        std::string all = dir + "*.*";
        // The depth test stands after the listing, so a folder at depth 200 still gives its own
        // entries but nothing below it. This bounds the recursion.
        if (depth >= 200 || all.size() > MAX_PATH_TEXT) return;
        fs_find* s = fs_find_first(all.c_str(), &e);
        if (!s) return;
        // The names are gathered and the search closed before going down, so this walk holds at
        // most one search open however deep it gets.
        std::vector<std::string> subfolders;
        do {
            if (!dot_entry(e.name) && (e.attributes & FS_ATTR_DIRECTORY) && !e.is_link) subfolders.push_back(e.name);
        } while (fs_find_next(s, &e));
        fs_find_close(s);
        for (const std::string& sub : subfolders) {
            if (full()) return;
            run(dir + sub + "/", depth + 1);
        }
    }
};

void collect_tree(const char* pattern, bool with_path, bool long_form, std::vector<std::string>& out, size_t max,
                  uint32_t mask) {
    // A null or empty pattern ends up as "*.*" in ".", which lists the current folder and what
    // lies below it.
    std::string p = slashed(pattern ? pattern : "");
    std::string name_pattern = name_part(p);
    if (name_pattern.empty()) name_pattern = "*.*";
    std::string folder = folder_prefix(p);
    if (folder.empty()) folder = ".";
    char full[MAX_PATH_TEXT + 1] = "";
    get_full_path(folder.c_str(), full);
    // full starts empty, so when no full path is written into it the walk is dropped and out gains
    // nothing.
    if (!*full) return;
    // The walk runs on the full path, so entries listed with their path carry the full one even
    // when the pattern was relative.
    folder = full;
    add_sep(folder);
    tree_walk{name_pattern, with_path, long_form, mask, max, &out}.run(folder, 0);
}

}  // namespace

int moxelListDirectory(const char* pattern, int with_path, int long_form, char*** array, int count, int max,
                       uint32_t mask) {
    // Without an array nothing is searched and the count comes back unchanged.
    if (!array) return count;
    std::vector<std::string> entries;
    // A max of zero or less means no limit. It counts the entries found by this call, since the
    // vector starts empty, and not those already in the array.
    collect_tree(pattern, with_path != 0, long_form != 0, entries, max > 0 ? static_cast<size_t>(max) : 0, mask);
    for (const std::string& e : entries) {
        const char* one[1] = {e.c_str()};
        count = append_string_array(array, count, one, 1, 0);
    }
    return count;
}

// ---- glob -------------------------------------------------------------------------------------------

// glob ?-type d/f? ?-directory folder? ?-nocase? ?pattern?
int moxelCommandGlob(moxelInterp* interp, int argc, char** argv, void*) {
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    // The last word is the pattern, so the option loop stops before it. In "glob -type d *.c" argc
    // is 4: i = 1 takes "d" as the kind and the loop ends before "*.c".
    std::string pattern = argc > 1 ? argv[argc - 1] : "*";
    bool files = true, folders = true, nocase = false;
    const char* directory = nullptr;
    // Options stand before the pattern; a value option takes the next word.
    for (int i = 1; i < argc - 1; ++i) {
        // The second test keeps -type from taking the pattern as its value. The kind is searched
        // for letters, so "df" allows both sorts, and a kind with neither letter finds nothing.
        if (strncmp(argv[i], "-type", 5) == 0 && i + 1 < argc - 1) {
            const char* kind = argv[++i];
            folders = strchr(kind, 'd') != nullptr;
            files = strchr(kind, 'f') != nullptr;
        } else if (strcmp(argv[i], "-directory") == 0 && i + 1 < argc - 1) {
            directory = argv[++i];
        } else if (strcmp(argv[i], "-nocase") == 0) {
            nocase = true;
        }
    }
    // A pattern past the path limit finds nothing: its folder part would read as none and the
    // search would list the current folder.
    if (pattern.size() >= MAX_PATH_TEXT) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    std::string prefix = folder_prefix(pattern);
    std::string name_pattern = name_part(pattern);
    if (name_pattern.empty()) name_pattern = "*.*";
    std::string location;
    // The folder given by -directory only says where to search and is not put before the names:
    // "glob -directory src *.c" gives "a.c", not "src/a.c". If it holds a wildcard itself, it is
    // used as the search pattern unchanged.
    if (directory) {
        location = directory;
        if (!has_wildcard(directory)) {
            add_sep(location);
            location += "*.*";
        }
    } else {
        // The search asks for every name and the real pattern is applied in the loop, which is
        // what lets -nocase decide how names are compared.
        location = prefix + "*.*";
    }
    std::vector<std::string> names;
    fs_find_data d;
    fs_find* s = location.size() <= MAX_PATH_TEXT ? fs_find_first(location.c_str(), &d) : nullptr;
    if (s) {
        do {
            if (dot_entry(d.name)) continue;
            bool folder = (d.attributes & FS_ATTR_DIRECTORY) != 0;
            if (folder ? !folders : !files) continue;
            // "*.*" bypasses the matcher, so names without a dot pass as well.
            if (name_pattern != "*.*" && !WildcardMatch(d.name, name_pattern.c_str(), nocase ? 1 : 0)) continue;
            names.push_back(prefix + d.name);
        } while (fs_find_next(s, &d));
        fs_find_close(s);
    }
    std::string text;
    if (!moxelJoinNames(interp, argv[0], names, &text)) return MOXEL_ERROR;
    moxelSetResultText(interp, text.c_str(), text.size());
    return MOXEL_OK;
}

// ---- ls ---------------------------------------------------------------------------------------------

// ls ?pattern? ?-af? ?-ad? ?-all? ?-la? ?-lc? ?-path? ?-r? ?-list ?varname?? ?-array name?
int moxelCommandLs(moxelInterp* interp, int argc, char** argv, void*) {
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    const char* pattern_word = nullptr;
    bool want_files = false, want_folders = false, long_form = false, lower_case = false, with_path = false;
    bool recursive = false, list_form = false;
    const char* list_var = nullptr;
    const char* array_name = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // A following word counts as a value unless it starts with "-". In "ls -list names" the
        // word "names" is the variable, and in "ls -list -r" there is none and -r is read as an
        // option.
        bool has_value = i + 1 < argc && argv[i + 1][0] != '-';
        if (a[0] != '-') {
            // The first plain word is the pattern; later ones are ignored, as are options not
            // known here.
            if (!pattern_word) pattern_word = a;
        } else if (strcasecmp(a, "-af") == 0) {
            want_files = true;
        } else if (strcasecmp(a, "-ad") == 0) {
            want_folders = true;
        } else if (strcasecmp(a, "-all") == 0) {
            want_files = want_folders = true;
        } else if (strcasecmp(a, "-la") == 0) {
            long_form = true;
        } else if (strcasecmp(a, "-lc") == 0) {
            lower_case = true;
        } else if (strcasecmp(a, "-path") == 0) {
            with_path = true;
        } else if (strcasecmp(a, "-r") == 0) {
            recursive = true;
        } else if (strcasecmp(a, "-list") == 0) {
            list_form = true;
            if (has_value) list_var = argv[++i];
        } else if (strcasecmp(a, "-array") == 0 && has_value) {
            array_name = argv[++i];
        }
    }
    if (!want_files && !want_folders) want_files = want_folders = true;
    // Refuses an existing variable before anything is listed, so the new elements cannot mix with
    // old ones.
    if (array_name && moxelGetVar(interp, array_name, -1)) {
        moxelReportError(interp, "%s: Variable '%s' exists at level %i in %s\r\n", argv[0], array_name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    std::string pattern = slashed(pattern_word ? pattern_word : "*.*");
    while (!pattern.empty() && strchr("\r\n\t ", pattern.back())) pattern.pop_back();
    std::vector<std::string> entries;  // as listed
    // The limit is one less than the maximum to leave room for a separator. A pattern that is too
    // long, or empty once its trailing blanks are cut, gives an empty listing and no error.
    if (pattern.size() <= MAX_PATH_TEXT - 1 && !pattern.empty()) {
        if (is_root_path(pattern.c_str()) || dir_exists_nowild(pattern.c_str())) {
            add_sep(pattern);
            pattern += "*.*";
        }
        if (recursive) {
            // The mask carries the -af and -ad choice into tree_walk. With 0x37 both sorts can
            // pass, since it includes the bits of both narrower masks.
            uint32_t mask = 0x37;
            if (want_files && !want_folders) mask = 0x27;
            else if (want_folders && !want_files) mask = 0x10;
            // Lower case is applied afterwards to the whole entry, folder part included. The plain
            // listing below lowers only the name and leaves the prefix as typed.
            collect_tree(pattern.c_str(), with_path, long_form, entries, 0, mask);
            if (lower_case)
                for (std::string& e : entries) e = lower(e);
        } else {
            // Here the prefix is the folder as written in the pattern, not a full path as in the
            // recursive form.
            std::string prefix = with_path ? folder_prefix(pattern) : std::string();
            fs_find_data d;
            // The length is tested again because adding "*.*" may have taken the pattern past the
            // limit.
            fs_find* s = pattern.size() <= MAX_PATH_TEXT ? fs_find_first(pattern.c_str(), &d) : nullptr;
            if (s) {
                do {
                    if (dot_entry(d.name)) continue;
                    bool folder = (d.attributes & FS_ATTR_DIRECTORY) != 0;
                    if (folder ? !want_folders : !want_files) continue;
                    std::string name = prefix + (lower_case ? lower(d.name) : std::string(d.name));
                    std::string entry;
                    // With -array the elements of this plain listing hold names alone, even when
                    // -la is given.
                    if (long_form && !array_name) {
                        char size[40];
                        // Text lines pad the size to 15 places so that the names line up; a size
                        // of 42 gets 13 blanks before it. List elements leave the padding out.
                        snprintf(size, sizeof size, list_form ? "%" PRId64 " " : "%15" PRId64 " ", d.size);
                        entry = utc_stamp(d.write_time, true) + size;
                        // Inside a list element the name is one word of its own.
                        if (list_form) {
                            std::string quoted;
                            if (!moxelJoinNames(interp, argv[0], {name}, &quoted)) {
                                fs_find_close(s);
                                return MOXEL_ERROR;
                            }
                            name = quoted;
                        }
                    }
                    entries.push_back(entry + name);
                } while (fs_find_next(s, &d));
                fs_find_close(s);
            }
        }
    }
    if (array_name) {
        // Subscripts run from 0 in listing order. An empty listing sets no element, and the result
        // is then 0.
        for (size_t i = 0; i < entries.size(); ++i) {
            char subscript[24];
            snprintf(subscript, sizeof subscript, "%zu", i);
            if (moxelSetArrayElement(interp, array_name, subscript, entries[i].c_str(), 0, 0, 0) != 0)
                return MOXEL_ERROR;
        }
        moxelSetResultInt(interp, static_cast<int64_t>(entries.size()));
        return MOXEL_OK;
    }
    std::string text;
    if (list_form) {
        // In the recursive form each whole entry, with its stamp and size if asked for, is written
        // as one element.
        if (recursive) {
            if (!moxelJoinNames(interp, argv[0], entries, &text)) return MOXEL_ERROR;
        } else {
            // Each element stands in braces, or in the list writer's own form where braces
            // cannot hold it.
            for (const std::string& e : entries) {
                std::string element;
                // An entry such as "a b.txt" becomes "{a b.txt}". A brace, backslash or quote in
                // the entry could upset plain braces, so those go through moxelJoinNames.
                if (e.find_first_of("{}\\\"") == std::string::npos) element = "{" + e + "}";
                else if (!moxelJoinNames(interp, argv[0], {e}, &element)) return MOXEL_ERROR;
                // The separating blank is counted from the second element on. The size is tested
                // before the text grows, so an oversized list ends in an error and is not cut
                // short.
                size_t add = element.size() + (text.empty() ? 0 : 1);
                if (!moxelValueFits(text.size(), add)) {
                    moxelCheckValueSize(interp, moxelValueSum(text.size(), add), argv[0]);
                    return MOXEL_ERROR;
                }
                if (!text.empty()) text += ' ';
                text += element;
            }
        }
        // With a variable name the list goes into the variable and the result is the number of
        // entries; otherwise the list itself is the result.
        if (list_var) {
            if (moxelSetVar(interp, list_var, text.c_str()) != 0) return MOXEL_ERROR;
            moxelSetResultInt(interp, static_cast<int64_t>(entries.size()));
            return MOXEL_OK;
        }
    } else {
        for (const std::string& e : entries) {
            // The extra 2 is the "\r\n" that ends each line.
            if (!moxelValueFits(text.size(), e.size() + 2)) {
                moxelCheckValueSize(interp, moxelValueSum(text.size(), e.size() + 2), argv[0]);
                return MOXEL_ERROR;
            }
            text += e;
            text += "\r\n";
        }
    }
    moxelSetResultText(interp, text.c_str(), text.size());
    return MOXEL_OK;
}

// ---- unlink -----------------------------------------------------------------------------------------

// unlink filespec ?-verbose? ?-nocomplain?
int moxelCommandUnlink(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    bool verbose = false, complain = true;
    for (int i = 2; i < argc; ++i) {
        if (strcasecmp(argv[i], "-verbose") == 0) verbose = true;
        else if (strcasecmp(argv[i], "-nocomplain") == 0) complain = false;
    }
    std::string pattern = moxelPathArgument(argv[1]);
    // Tested before any file is touched. "*.*" is refused anywhere in the pattern, so "old*.*"
    // fails too, while "*.txt" passes.
    if (pattern.find("*.*") != std::string::npos || pattern == "*") {
        moxelReportError(interp, "%s: Wildcard *.* or * is not allowed at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    char full[MAX_PATH_TEXT + 1] = "";
    if (!pattern.empty()) get_full_path(pattern.c_str(), full);
    int64_t deleted = 0;
    fs_find_data d;
    // With no full path there is no search, and the command ends normally with 0 files deleted.
    fs_find* s = *full ? fs_find_first(full, &d) : nullptr;
    if (s) {
        // The search gives bare names, so the folder of the full path is put before each one to
        // delete it.
        std::string folder = folder_prefix(full);
        do {
            if (dot_entry(d.name)) continue;
            // Folders are never deleted here. They are reported unless -nocomplain is given, and
            // the search goes on to the next entry.
            if (d.attributes & FS_ATTR_DIRECTORY) {
                if (complain) {
                    char line[MAX_PATH_TEXT * 2 + 64];
                    snprintf(line, sizeof line, "%s: %s is a directory (0x%x)\r\n", argv[0], d.name, d.attributes);
                    moxelPrintLine(line);
                }
                continue;
            }
            std::string target = folder + d.name;
            // The length is tested first, so a target that is too long is never passed on to be
            // deleted and counts as a failure.
            if (target.size() <= MAX_PATH_TEXT && fs_delete_file(target.c_str())) {
                ++deleted;
                if (verbose) moxelPrintLine((target + "\r\n").c_str());
                continue;
            }
            // With -nocomplain a failed file is passed over and the rest are still tried.
            // Otherwise the first failure ends the command, and the files deleted before it stay
            // deleted.
            if (!complain) continue;
            // The reason is fetched before the report and the closing of the search, either of
            // which might disturb the error state. The text is owned here, so it is freed once the
            // report has used it.
            char* reason = GetErrorText(0);
            moxelReportError(interp, "%s: Unlink '%s' failed (%s) at level %i in %s\r\n", argv[0], target.c_str(),
                             reason && *reason ? reason : "0", moxelFrameLevel(interp), moxelProcName(interp));
            std::free(reason);
            fs_find_close(s);
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        } while (fs_find_next(s, &d));
        fs_find_close(s);
    }
    moxelSetResultInt(interp, deleted);
    // Failures passed over under -nocomplain may have left an error number behind; clearing it
    // keeps a successful command from appearing to have failed.
    set_last_error(0);
    return MOXEL_OK;
}

// ---- folders ----------------------------------------------------------------------------------------

namespace {

// md and rmdir: 1 when the operation did its work on the one folder named, else 0 (a path too long
// to be one too).
int folder_command(moxelInterp* interp, int argc, char** argv, int (*operation)(const char*)) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    // The length test comes first, so the operation never sees a path that is too long. A failure
    // is a result of "0" with MOXEL_OK, so scripts must look at the result and cannot rely on an
    // error.
    bool done = strlen(argv[1]) <= MAX_PATH_TEXT && operation(argv[1]);
    moxelSetResult(interp, done ? "1" : "0", 1);
    return MOXEL_OK;
}

}  // namespace

// md folder, mkdir folder
int moxelCommandMkDir(moxelInterp* interp, int argc, char** argv, void*) {
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    return folder_command(interp, argc, argv, fs_make_dir);
}

// mkdirs path
int moxelCommandMkDirs(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    // Any return of zero or less becomes "0", again without raising an error.
    moxelSetResult(interp, MKDirs(argv[1]) > 0 ? "1" : "0", 1);
    return MOXEL_OK;
}

// rmdir folder
int moxelCommandRmDir(moxelInterp* interp, int argc, char** argv, void*) {
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    return folder_command(interp, argc, argv, fs_remove_dir);
}

// mktemp ?extension? ?folder?
int moxelCommandMkTemp(moxelInterp* interp, int argc, char** argv, void*) {
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    const char* extension = argc > 1 ? argv[1] : "tmp";
    // Without a folder word a null pointer is passed, which leaves the choice of place to
    // make_temp_name.
    const char* folder = argc > 2 ? argv[2] : nullptr;
    const char* name = make_temp_name(folder, extension, 8, 1, 1);
    if (!name) {
        moxelReportError(interp, "%s: Failed to create temp file or folder at level %i in %s\r\n", argv[0],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, name, 0);
    return MOXEL_OK;
}

// ---- the current folder -----------------------------------------------------------------------------

// cd folder, chdir folder (and an alias named cd.., which goes up one level)
int moxelCommandChDir(moxelInterp* interp, int argc, char** argv, void*) {
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    std::string folder;
    // The name the command was called by decides this, so under "cd.." any words after it are
    // ignored.
    if (strcasecmp(argv[0], "cd..") == 0) {
        folder = "..";
    } else if (argc < 2) {
        // Without a folder the command changes nothing and returns an empty text.
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    } else {
        if (strlen(argv[1]) > MAX_PATH_TEXT - 1) {
            moxelSetResult(interp, "0", 1);
            return MOXEL_OK;
        }
        folder = slashed(moxelPathArgument(argv[1]));
        // Trailing separators go ("C:/" selects drive C), but a root keeps its own.
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    }
    // An empty folder answers "0" without trying to change; a failed change gives the same answer.
    moxelSetResult(interp, !folder.empty() && fs_change_dir(folder.c_str()) ? "1" : "0", 1);
    return MOXEL_OK;
}

// getcwd ?-unix?, pwd ?-unix?
int moxelCommandGetCwd(moxelInterp* interp, int argc, char** argv, void*) {
    bool unix_form = false;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-unix") == 0) unix_form = true;
    char cwd[MAX_PATH_TEXT + 1];
    if (fs_current_dir(cwd, sizeof cwd) == 0) {
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    std::string folder = cwd;
    if (unix_form) folder = slashed(folder);
    // The result depends on the name used for the call: getcwd escapes the path unless -unix is
    // given, while pwd returns it unescaped.
    if (strcmp(argv[0], "getcwd") == 0) {
        if (!unix_form) {
            char* escaped = moxelEscape(folder.c_str());
            // The text is copied into folder before the buffer is freed. The fallback is needed
            // because a std::string must not be assigned from a null pointer.
            folder = escaped ? escaped : "";
            std::free(escaped);
        }
    } else if (strcmp(argv[0], "pwd") != 0) {
        folder.clear();  // an alias: nothing to say
    }
    moxelSetResultText(interp, folder.c_str(), folder.size());
    return MOXEL_OK;
}
