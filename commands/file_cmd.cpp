// file_cmd.cpp -- the file command and its subcommand words.
#include "commands/file_cmd.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "commands/channels.h"
#include "commands/console_out.h"
#include "commands/dirs.h"
#include "commands/escapes.h"
#include "commands/file_path.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/files.h"
#include "lib/strings.h"
#include "platform/filesystem.h"

namespace {

// Answers the file command by looking up its second word, ignoring case, in a fixed table whose
// row kind selects a branch. A delegated row passes the remaining words to another command's
// handler, while the other rows either build their answer locally or, for a checksum, call a
// command looked up by name. Local text answers pass through one helper that checks their size
// before setting the result, and counts are set as integers. Nothing is kept here between calls;
// the interpreter carries the result, variables and errors.
bool is_sep(char c) { return c == '/' || c == '\\'; }

// Answers built from a long word (split, pathstrip) may grow past the value limit.
int answer(moxelInterp* interp, const std::string& text) {
    // The size check must come first: a text that fails it never becomes the result, and the
    // caller returns MOXEL_ERROR unchanged.
    if (!moxelCheckValueSize(interp, text.size(), "file")) return MOXEL_ERROR;
    moxelSetResultText(interp, text.c_str(), text.size());
    return MOXEL_OK;
}

// Conditions are answered as the texts "1" and "0", so they take the same path as any other text.
int flag(moxelInterp* interp, bool value) { return answer(interp, value ? "1" : "0"); }

// Turns one word into a single list element by joining a list of just that word. If the join
// fails, the answer carries "{}" in its place instead of failing as a whole.
std::string quoted(moxelInterp* interp, const std::string& word) {
    std::string out;
    if (!moxelJoinNames(interp, "file", {word}, &out)) out = "{}";
    return out;
}

// ---- subcommands of its own -------------------------------------------------------------------------

int volumes(moxelInterp* interp) {
    // Tries the 26 drive letters in turn. With only C and D valid, the text is "C:/ D:/ ", as the
    // blank follows each letter but Z.
    std::string text;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char drive[3] = {letter, ':', '\0'};
        if (!IsValidDisk(drive)) continue;
        text += letter;
        text += ":/";
        if (letter != 'Z') text += ' ';
    }
    return answer(interp, text);
}

int exepath(moxelInterp* interp) {
    char* dir = get_module_dir(nullptr);
    char full[MAX_PATH_TEXT + 1] = "";
    // The folder may be null or empty; full then keeps its initial empty text and the answer is
    // empty. The text from get_module_dir belongs to this function, and freeing a null pointer is
    // harmless.
    if (dir && *dir) get_full_path(dir, full);
    std::free(dir);
    return answer(interp, full);
}

int attributes(moxelInterp* interp, const std::string& path) {
    char name[MAX_PATH_TEXT + 1];
    get_filename(path.c_str(), name);
    fs_find_data d;
    // Only the last part of the path is tested for wildcards. A pattern would make the search
    // return the first match, not the named file, so it is treated like a file that isn't found
    // and gives an empty answer.
    fs_find* s = has_wildcard(name) ? nullptr : fs_find_first(path.c_str(), &d);
    if (!s) return answer(interp, "");
    // The search handle is needed only for the first hit. The data was copied into d, so it stays
    // usable after the close.
    fs_find_close(s);
    auto bit = [&](uint32_t b) { return (d.attributes & b) ? "1 " : "0 "; };
    // The answer is a flat list of switch and value pairs, such as "-archive 1 -hidden 0 ...".
    // Each bit text ends in a blank, which separates it from the next switch.
    std::string text = std::string("-archive ") + bit(FS_ATTR_ARCHIVE) + "-hidden " + bit(FS_ATTR_HIDDEN) + "-system " +
                       bit(FS_ATTR_SYSTEM) + "-readonly " + bit(FS_ATTR_READONLY) + "-longname ";
    if (*d.name) text += quoted(interp, d.name) + " ";
    text += "-shortname ";
    text += *d.short_name ? quoted(interp, d.short_name) : "{}";
    return answer(interp, text);
}

int isroot(moxelInterp* interp, const char* p) {
    size_t n = strlen(p);
    // Accepts a lone separator, a drive with one separator such as "C:/", and a drive followed by
    // two backslashes. "C:" without a separator and an empty text both answer 0.
    bool root = (n == 1 && is_sep(p[0])) || (n == 3 && p[1] == ':' && is_sep(p[2])) ||
                (n == 4 && p[1] == ':' && p[2] == '\\' && p[3] == '\\');
    return flag(interp, root);
}

// Drive, folder (with its separators), name and extension, as the run-time's path splitter cuts
// them; an empty part leaves nothing between its blanks.
int split(moxelInterp* interp, const std::string& path) {
    std::string rest = path, drive, folder, name, ext;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    // The folder is cut off before the dot is searched, so a dot in a folder name is not taken for
    // an extension. "C:/a.b/c.txt" gives "C:", "/a.b/", "c" and ".txt".
    size_t cut = rest.find_last_of("/\\");
    if (cut != std::string::npos) {
        folder = rest.substr(0, cut + 1);
        rest = rest.substr(cut + 1);
    }
    // The last dot counts, and the extension keeps it. ".profile" therefore has an empty name and
    // the extension ".profile".
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        ext = rest.substr(dot);
        rest = rest.substr(0, dot);
    }
    name = rest;
    std::string text;
    for (const std::string* p : {&drive, &folder, &name, &ext}) {
        std::string piece;
        if (!p->empty() && !moxelJoinNames(interp, "file", {*p}, &piece)) return MOXEL_ERROR;
        // A blank is written before each part but the drive, even if the part is empty. "file.txt"
        // becomes two blanks, "file", a blank and ".txt".
        if (p != &drive) text += ' ';
        text += piece;
    }
    return answer(interp, text);
}

int stat_sub(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    const char* array = argv[3];
    // The name must be unused, so an existing variable is never mixed with the new elements. This
    // is checked before the file, so a taken name is an error even if the file is missing.
    if (moxelGetVar(interp, array, -1)) {
        moxelReportError(interp, "%s %s: Variable '%s' already exists at level %i in %s\r\n", "file", argv[1], array,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    fs_status st;
    if (!fs_status_of(argv[2], &st)) return answer(interp, "0");
    // 65 is the code of 'A': drive number 2 gives "C".
    char drive[2] = {static_cast<char>(st.drive + 65), '\0'};
    // "dev" and "rdev" both hold the drive number. "ino" and "mode" are cut to unsigned 16 bits,
    // so 65537 would appear as 1.
    const std::pair<const char*, std::string> elements[] = {
        {"atime", std::to_string(st.access_time)},
        {"ctime", std::to_string(st.creation_time)},
        {"dev", std::to_string(st.drive)},
        {"gid", std::to_string(st.gid)},
        {"ino", std::to_string(static_cast<uint16_t>(st.inode))},
        {"mode", std::to_string(static_cast<uint16_t>(st.mode))},
        {"mtime", std::to_string(st.write_time)},
        {"nlink", std::to_string(st.links)},
        {"size", std::to_string(st.size)},
        {"drive", drive},
        {"rdev", std::to_string(st.drive)},
        {"uid", std::to_string(st.uid)},
    };
    // The first element that can't be set ends the loop with an error; elements set before it are
    // not removed here.
    for (const auto& [key, value] : elements)
        if (moxelSetArrayElement(interp, array, key, value.c_str(), 0, 0, 0) != 0) return MOXEL_ERROR;
    return answer(interp, "1");
}

int pathcount(moxelInterp* interp, const char* path) {
    // Unescaping changes the text in place, so it works on a copy that includes the NUL, and the
    // caller's word stays as it was.
    std::vector<char> copy(path, path + strlen(path) + 1);
    moxelUnescape(copy.data());
    int64_t count = 0;
    bool in_part = false;
    for (const char* p = copy.data(); *p; ++p) {
        // A part is counted at its first character, so repeated, leading and trailing separators
        // add nothing: "C:/a//b/" counts 3, and "/" counts 0.
        if (is_sep(*p)) {
            in_part = false;
        } else if (!in_part) {
            in_part = true;
            ++count;
        }
    }
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

int type(moxelInterp* interp, const char* path) {
    if (!file_exists(path)) return answer(interp, "");
    char ext[MAX_PATH_TEXT + 1];
    // The extension is tested before the folder check, so a folder whose name ends in ".lnk" also
    // answers "link".
    if (strcasecmp(get_file_ext(path, ext), ".lnk") == 0) return answer(interp, "link");
    return answer(interp, is_dir(path) ? "directory" : "file");
}

int crc(moxelInterp* interp, char** argv) {
    // The command is looked up at each call, so the answer depends on whether file_crc is
    // registered at that moment.
    moxelCmd* cmd = moxelGetCommand(interp, "file_crc");
    if (!cmd) {
        moxelReportError(interp, "file %s: lib moxel_crc is not loaded\r\n", argv[1]);
        return MOXEL_ERROR;
    }
    // The plug-in gets words of its own, as any caller's command would.
    std::string word = "file_crc", path = argv[2];
    // The words point into the two local strings, which live until the handler returns. The null
    // after them isn't counted in the 2 passed as argc.
    char* words[3] = {word.data(), path.data(), nullptr};
    return cmd->handler(interp, 2, words, cmd->privdata);
}

int runtype(moxelInterp* interp, int argc, char** argv) {
    int32_t kind = get_binary_type(argv[2]);
    if (kind == BINARY_UNREADABLE) {
        moxelReportError(interp, "%s %s: Error checking file at level %i in %s\r\n", "file", argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    bool verbose = false;
    // "-v" may stand anywhere after the path; other extra words are ignored.
    for (int i = 3; i < argc; ++i)
        if (strcmp(argv[i], "-v") == 0) verbose = true;
    if (!verbose) {
        moxelSetResultInt(interp, kind);
        return MOXEL_OK;
    }
    static const char* const names[] = {"32bit", "dos", "wow", "pif", "posix", "os216", "64bit"};
    // The kind is the index into names: 0 gives "32bit" and 6 gives "64bit". The range test keeps
    // other values from reading outside the array.
    return answer(interp, kind >= 0 && kind <= 6 ? names[kind] : "unknown");
}

int pathstrip(moxelInterp* interp, int argc, char** argv) {
    std::string path = argv[2];
    // Pairs of backslashes become one "/" before single ones are converted; in the other order
    // each pair would leave two separators.
    for (size_t at; (at = path.find("\\\\")) != std::string::npos;) path.replace(at, 2, "/");
    for (char& c : path)
        if (c == '\\') c = '/';
    // A missing or non-numeric count gives 0. The limits also ensure that the cast to int below
    // can't change the value.
    long long levels = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 0;
    if (levels < 0) levels = 0;
    if (levels > 1000000) levels = 1000000;
    // strip_path_levels edits its text in place, so it gets a writable buffer with its own NUL.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    strip_path_levels(buffer.data(), static_cast<int>(levels));
    if (!buffer[0]) return answer(interp, "");
    // moxelEscape returns heap text, which is copied into a string so that it can be freed before
    // answering.
    char* escaped = moxelEscape(buffer.data());
    std::string text = escaped ? escaped : "";
    std::free(escaped);
    return answer(interp, text);
}

int resolve(moxelInterp* interp, int argc, char** argv) {
    bool addslash = false;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "-addslash") == 0) addslash = true;
        else if (strcmp(argv[i], "-unix") == 0) continue;  // separators are "/" already
    }
    const char* file = nullptr;
    // Only the fourth word can be a file name; "-" and the two switches there mean that none was
    // given.
    if (argc > 3 && argv[3][0] && strcmp(argv[3], "-") != 0 && strcmp(argv[3], "-addslash") != 0 &&
        strcmp(argv[3], "-unix") != 0)
        file = argv[3];
    const char* path = argv[2];
    char full[MAX_PATH_TEXT + 1] = "";
    // An empty path stands for the current folder, passed as ".".
    get_full_path(*path ? path : ".", full);
    std::string text = full;
    if (text.empty()) return answer(interp, "");
    if (file) {
        // The separator is added only if missing, so a root folder doesn't get two. When a file is
        // given, -addslash has no effect.
        if (!is_sep(text.back())) text += '/';
        text += file;
        if (text.size() > MAX_PATH_TEXT) return answer(interp, "");  // never a cut path
    } else if (addslash) {
        if (!is_sep(text.back())) text += '/';
    } else if (*path) {
        while (text.size() > 1 && is_sep(text.back())) text.pop_back();
    }
    return answer(interp, text);
}

// ---- the table of subcommands -----------------------------------------------------------------------

enum sub_kind {
    // The values serve only as switch labels, never as indexes, so their order is free.
    SUB_VOLUMES, SUB_EXEPATH, SUB_ATTRIBUTES, SUB_DIRNAME, SUB_EXECUTABLE, SUB_EXTENSION, SUB_ISROOT,
    SUB_NORMAL_PATH, SUB_NAME, SUB_NORMALIZE, SUB_READABLE, SUB_SPLIT, SUB_STAT, SUB_PATHCOUNT, SUB_TYPE,
    SUB_WRITEABLE, SUB_CRC, SUB_RUNTYPE, SUB_PATHSTRIP, SUB_RESOLVE, SUB_DELEGATE,
};

// One row of the table. A word answered by another command needs only a row with SUB_DELEGATE and
// its handler; a word answered here also needs a kind and a case in moxelCommandFile.
struct subcommand {
    const char* name;
    sub_kind kind;
    moxelCmdHandler handler;  // SUB_DELEGATE (and normal_path): the handler that answers
};

// In matching order.
const subcommand subcommands[] = {
    {"volumes", SUB_VOLUMES, nullptr},
    {"exepath", SUB_EXEPATH, nullptr},
    {"attributes", SUB_ATTRIBUTES, nullptr},
    {"open", SUB_DELEGATE, moxelCommandOpen},
    {"close", SUB_DELEGATE, moxelCommandClose},
    {"delete", SUB_DELEGATE, moxelCommandUnlink},
    {"dirname", SUB_DIRNAME, nullptr},
    {"executable", SUB_EXECUTABLE, nullptr},
    {"eof", SUB_DELEGATE, moxelCommandEof},
    {"exists", SUB_DELEGATE, moxelFileExistsSub},
    {"md5", SUB_DELEGATE, moxelCommandMd5File},
    {"extension", SUB_EXTENSION, nullptr},
    {"flush", SUB_DELEGATE, moxelCommandFlush},
    {"gets", SUB_DELEGATE, moxelCommandGets},
    {"isdirectory", SUB_DELEGATE, moxelCommandIsDir},
    {"isfile", SUB_DELEGATE, moxelCommandIsFile},
    {"isroot", SUB_ISROOT, nullptr},
    {"mkdir", SUB_DELEGATE, moxelCommandMkDir},
    {"normal_path", SUB_NORMAL_PATH, moxelCommandNormalPath},
    {"name", SUB_NAME, nullptr},
    {"normalize", SUB_NORMALIZE, nullptr},
    {"readable", SUB_READABLE, nullptr},
    {"rename", SUB_DELEGATE, moxelCommandRen},
    {"rewind", SUB_DELEGATE, moxelCommandRewind},
    {"seek", SUB_DELEGATE, moxelSeekHelper},
    {"size", SUB_DELEGATE, moxelCommandFileSize},
    {"tell", SUB_DELEGATE, moxelCommandTell},
    {"split", SUB_SPLIT, nullptr},
    {"stat", SUB_STAT, nullptr},
    {"pathcount", SUB_PATHCOUNT, nullptr},
    {"type", SUB_TYPE, nullptr},
    {"unlink", SUB_DELEGATE, moxelCommandUnlink},
    {"writeable", SUB_WRITEABLE, nullptr},
    {"crc", SUB_CRC, nullptr},
    {"runtype", SUB_RUNTYPE, nullptr},
    {"pathstrip", SUB_PATHSTRIP, nullptr},
    {"resolve", SUB_RESOLVE, nullptr},
};

}  // namespace

// file subcommand ?arguments?
int moxelCommandFile(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 2)) return MOXEL_ERROR;
    const char* word = argv[1];
    // These two words need no path; any other needs at least three words, which the branches below
    // rely on when they read argv[2].
    bool bare = strcasecmp(word, "volumes") == 0 || strcasecmp(word, "exepath") == 0;
    if (!bare && argc < 3) return moxelWrongArgs(interp, argc, argv);
    const subcommand* sub = nullptr;
    for (const subcommand& s : subcommands)
        if (strcasecmp(word, s.name) == 0) {
            // The first matching row wins, and only whole words match, so "ex" finds nothing.
            sub = &s;
            break;
        }
    if (!sub) {
        moxelReportError(interp, "%s: Invalid command '%s' at level %i in %s\r\n", "file", word, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* path = argc > 2 ? argv[2] : "";
    switch (sub->kind) {
    // Dropping the first word makes the subcommand word the handler's argv[0], and the path its
    // argv[1], as if it had been called directly.
    case SUB_DELEGATE: return sub->handler(interp, argc - 1, argv + 1, nullptr);
    case SUB_NORMAL_PATH: {
        // The path is replaced in a copy, leaving argv alone. All strings must be in place before
        // their data pointers are taken, since changing copies later could leave those pointers
        // dangling.
        std::vector<std::string> copies(argv + 1, argv + argc);
        copies[1] = moxelPathArgument(path);
        std::vector<char*> words;
        for (std::string& c : copies) words.push_back(c.data());
        words.push_back(nullptr);
        return sub->handler(interp, argc - 1, words.data(), nullptr);
    }
    case SUB_VOLUMES: return volumes(interp);
    case SUB_EXEPATH: return exepath(interp);
    case SUB_ATTRIBUTES: return attributes(interp, moxelPathArgument(path));
    case SUB_DIRNAME: {
        char dir[MAX_PATH_TEXT + 1];
        // answer takes a std::string, so the pointer returned by this helper must not be null; the
        // same holds for get_file_ext and get_filename below.
        return answer(interp, get_path(path, dir, MAX_PATH_TEXT - 1));
    }
    case SUB_EXECUTABLE: {
        std::string p = moxelPathArgument(path);
        // A missing file gives an empty text, not "0", so scripts can tell it from a file that
        // isn't a program. The decision rests on the extension alone; the contents aren't read.
        if (!file_exists(p.c_str())) return answer(interp, "");
        char ext[MAX_PATH_TEXT + 1];
        get_file_ext(p.c_str(), ext);
        bool program = !strcasecmp(ext, ".com") || !strcasecmp(ext, ".exe") || !strcasecmp(ext, ".bat") ||
                       !strcasecmp(ext, ".cmd");
        return flag(interp, program);
    }
    case SUB_EXTENSION: {
        char ext[MAX_PATH_TEXT + 1];
        // A lone "." names the current folder, so its dot doesn't start an extension.
        return answer(interp, strcmp(path, ".") == 0 ? "" : get_file_ext(path, ext));
    }
    case SUB_ISROOT: return isroot(interp, path);
    case SUB_NAME: {
        char name[MAX_PATH_TEXT + 1];
        return answer(interp, get_filename(path, name));
    }
    case SUB_NORMALIZE: {
        std::string p = moxelPathArgument(path);
        char full[MAX_PATH_TEXT + 1] = "";
        // An empty path is not resolved and answers an empty text, unlike resolve, which takes it
        // as the current folder.
        if (!p.empty()) get_full_path(p.c_str(), full);
        return answer(interp, full);
    }
    case SUB_READABLE: return flag(interp, fs_may_access(moxelPathArgument(path).c_str(), 0));
    case SUB_SPLIT: return split(interp, path);
    case SUB_STAT: return stat_sub(interp, argc, argv);
    case SUB_PATHCOUNT: return pathcount(interp, path);
    case SUB_TYPE: return type(interp, path);
    case SUB_WRITEABLE: return flag(interp, fs_may_access(path, 1));
    case SUB_CRC: return crc(interp, argv);
    case SUB_RUNTYPE: return runtype(interp, argc, argv);
    case SUB_PATHSTRIP: return pathstrip(interp, argc, argv);
    case SUB_RESOLVE: return resolve(interp, argc, argv);
    }
    // Each kind has a case that returns, so this is reached only if a kind is added without one.
    return MOXEL_ERROR;
}
