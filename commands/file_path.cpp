// file_path.cpp -- whole-file, copy, move, size and path-shape commands.
#include "commands/file_path.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "commands/escapes.h"
#include "core/list_text.h"
#include "commands/options_help.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/files.h"
#include "lib/strings.h"
#include "lib/system.h"
#include "platform/error_numbers.h"
#include "platform/filesystem.h"
#include "platform/terminal.h"

// ---- Shared helpers -------------------------------------------------------------------------------

bool moxelRefuseNulNames(moxelInterp* interp, int argc, char** argv, int first, int skip) {
    // Only the words from first on are tested, and skip lets one word through: writefile passes 2
    // because its text is not a name. The word's recorded length is compared with strlen. A word
    // of the three bytes a, NUL, b has length 3 but strlen 1, so it is refused. SIZE_MAX is passed
    // over before the comparison, since it would otherwise look like a huge length.
    for (int i = first; i < argc; ++i) {
        if (i == skip) continue;
        size_t n = moxelWordLength(argv, i);
        if (n == SIZE_MAX || n <= strlen(argv[i])) continue;
        moxelReportError(interp, "%s: File name holds a NUL byte after '%s' at level %i in %s\r\n", argv[0], argv[i],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return true;
    }
    return false;
}

// A null word becomes an empty path. The unescaping needs a writable, NUL-terminated buffer, so
// the bytes go through a vector and are read back as a C string, which picks up the shorter length
// the unescaping may leave.
std::string moxelPathArgument(const char* word) {
    std::string text = word ? word : "";
    if (g_backslash_escapes && text.find('\\') != std::string::npos) {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        moxelUnescape(buffer.data());
        text = buffer.data();
    }
    return text;
}

// The pointers in words aim into the strings of names, so names must stay unchanged until the list
// is made. The output is cleared first: an empty list succeeds with an empty text, and a refused
// one leaves nothing half built.
bool moxelJoinNames(moxelInterp* interp, const char* command, const std::vector<std::string>& names,
                    std::string* out) {
    out->clear();
    if (names.empty()) return true;
    std::vector<char*> words;
    words.reserve(names.size());
    for (const std::string& n : names) words.push_back(const_cast<char*>(n.c_str()));
    char* text = nullptr;
    if (moxelMakeListChecked(interp, command, words.data(), static_cast<int>(words.size()), &text) != MOXEL_OK)
        return false;
    if (text) {
        out->assign(text);
        // The list text is handed over as a heap block, so it is released here once it has been
        // copied.
        std::free(text);
    }
    return true;
}

void moxelPrintLine(const char* text) { term_puts(term_stream_get(TERM_STDOUT), text); }

namespace {

// The system's text for the last error, "0" when it has none.
std::string last_error_text() {
    // The text is the caller's to free. It is copied into a string first, and freeing a null one
    // does nothing.
    char* text = GetErrorText(0);
    std::string out = text && *text ? text : "0";
    std::free(text);
    return out;
}

int set_flag(moxelInterp* interp, bool value) {
    moxelSetResult(interp, value ? "1" : "0", 1);
    return MOXEL_OK;
}

// A decimal count as the option's value (negatives count as 0).
int64_t count_value(const char* text) {
    // Reading stops at the first character that is no digit: "12abc" counts as 12, while "abc" and
    // "-5" both give 0, which readfile also uses for no -max at all.
    long long n = std::strtoll(text, nullptr, 10);
    return n < 0 ? 0 : static_cast<int64_t>(n);
}

bool is_sep(char c) { return c == '/' || c == '\\'; }

}  // namespace

// ---- readfile ---------------------------------------------------------------------------------------

// readfile filename ?varname? ?-array? ?-noblank? ?-max n?
int moxelCommandReadFile(moxelInterp* interp, int argc, char** argv, void*) {
    // There are two separate ways through: -array reads the file as lines into array elements,
    // anything else reads it as one block into a variable or the result. The path is a private
    // copy, but the variable name is used directly from argv.
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    std::string name = moxelPathArgument(argv[1]);
    bool as_array = false, noblank = false;
    int64_t max = 0;
    const char* var = nullptr;
    // The options may come in any order. A -max without a following word fails the i + 1 test and
    // is ignored because it starts with a dash. The first word without a dash names the variable,
    // and later ones are ignored.
    for (int i = 2; i < argc; ++i) {
        if (strcasecmp(argv[i], "-array") == 0) as_array = true;
        else if (strcasecmp(argv[i], "-noblank") == 0) noblank = true;
        else if (strcasecmp(argv[i], "-max") == 0 && i + 1 < argc) max = count_value(argv[++i]);
        else if (argv[i][0] != '-' && !var) var = argv[i];
    }
    // Testing for existence first gives a missing file its own message instead of the general read
    // failure further down.
    if (!file_exists(name.c_str())) {
        moxelReportError(interp, "%s: File '%s' not found at level %i in %s\r\n", argv[0], name.c_str(), moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (as_array) {
        char** lines = nullptr;
        uint16_t error = 0;
        int32_t count = read_file_lines(name.c_str(), &lines, &error, 0, "rb", nullptr, noblank ? 0 : 1, 0);
        if (error) {
            moxelReportError(interp, "%s: Failed to read '%s' (%s) at level %i in %s\r\n", argv[0], name.c_str(),
                             last_error_text().c_str(), moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // -max n stops after element n + 1: at most n + 2 elements.
        int32_t keep = max >= 1 && max < static_cast<int64_t>(count) - 2 ? static_cast<int32_t>(max + 2) : count;
        // With -max 3 and 10 lines, 3 < 8 holds and elements 0 to 4 are stored. With -max 8 the
        // test 8 < 8 fails and all 10 are kept. The sum max + 2 is cast to 32 bits only when it is
        // below count, so it cannot overflow.
        int code = MOXEL_OK;
        if (var) {
            for (int32_t i = 0; i < keep; ++i) {
                // Each line is checked against the value limit before it is stored. A refusal only
                // leaves the loop, so that the lines are still freed below before the error is
                // returned.
                if (!moxelCheckValueSize(interp, lines[i] ? strlen(lines[i]) : 0, argv[0])) {
                    code = MOXEL_ERROR;
                    break;
                }
                char subscript[16];
                snprintf(subscript, sizeof subscript, "%" PRId32, i);
                if (moxelSetArrayElement(interp, var, subscript, lines[i] ? lines[i] : "", 0, 0, 0) != 0) break;
            }
        }
        // This runs over count and not keep, because the lines left out by -max were allocated as
        // well.
        for (int32_t i = 0; i < count; ++i) std::free(lines[i]);
        std::free(lines);
        if (code != MOXEL_OK) return code;
        // The result is the number of lines read, even when -max stored fewer or no variable was
        // named.
        moxelSetResultInt(interp, count);
        return MOXEL_OK;
    }
    // The smaller of the configured limit and the fixed maximum applies, and it is passed into the
    // read so that an oversized file is turned down there.
    size_t limit = g_moxel_value_limit < MOXEL_MAX_VALUE ? g_moxel_value_limit : MOXEL_MAX_VALUE;
    char* data = nullptr;
    size_t length = 0;
    int read = read_file_all(name.c_str(), max, limit, &data, &length);
    // A negative return means the file is over the limit. The report needs a size that is really
    // too large: the file's own size if the file system gives one above the limit, otherwise limit
    // + 1. With a limit of 1000 and no usable size, 1001 is reported.
    if (read < 0) {
        fs_find_data d;
        size_t size = fs_stat(name.c_str(), &d) && static_cast<uint64_t>(d.size) > limit ? static_cast<size_t>(d.size)
                                                                                         : limit + 1;
        moxelCheckValueSize(interp, size, argv[0]);
        return MOXEL_ERROR;
    }
    if (read == 0) {
        moxelReportError(interp, "%s: Failed to read '%s' (%s) at level %i in %s\r\n", argv[0], name.c_str(),
                         last_error_text().c_str(), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The search covers the length that was read, since a string function would stop at the very
    // byte it is looking for.
    bool has_nul = memchr(data, '\0', length) != nullptr;
    if (var) {
        // Data with NUL bytes needs the setter that takes a length, because the plain one gets
        // nothing but a pointer and can only measure to the first NUL.
        int refused = has_nul ? moxelSetVarBinary(interp, var, data, static_cast<int>(length))
                              : moxelSetVar(interp, var, data);
        // The buffer is freed whether or not the variable accepted the value, so this comes before
        // the test of refused.
        std::free(data);
        if (refused) return MOXEL_ERROR;
        moxelSetResultInt(interp, static_cast<int64_t>(length));
        return MOXEL_OK;
    }
    if (has_nul) {
        // A result ends at its first NUL byte wherever it is used as a word: nothing may be lost
        // unseen, so the bytes go only into a variable.
        std::free(data);
        moxelReportError(interp, "%s: File '%s' holds NUL bytes: read it into a variable at level %i in %s\r\n", argv[0],
                         name.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // There is no free on this path: the block itself is handed over to the interpreter as the
    // result, without a second copy of the whole file.
    moxelAdoptResult(interp, data, length);
    return MOXEL_OK;
}

// ---- writefile --------------------------------------------------------------------------------------

// writefile filename text-or-varname ?length? ?-append? ?-unescape? ?-var?
int moxelCommandWriteFile(moxelInterp* interp, int argc, char** argv, void*) {
    // The bytes to write are settled in a fixed order: take the word or the variable's value,
    // unescape, then cut to the length. The length therefore counts bytes after unescaping.
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1, 2)) return MOXEL_ERROR;
    bool append = false, unescape = false, by_var = false;
    const char* length_word = nullptr;
    // -append is accepted in any case, while -unescape and -var must be written exactly so. The
    // first word without a dash is the length.
    for (int i = 3; i < argc; ++i) {
        if (strcasecmp(argv[i], "-append") == 0) append = true;
        else if (strcmp(argv[i], "-unescape") == 0) unescape = true;
        else if (strcmp(argv[i], "-var") == 0) by_var = true;
        else if (argv[i][0] != '-' && !length_word) length_word = argv[i];
    }
    const char* data = argv[2];
    size_t size = strlen(argv[2]);
    if (by_var) {
        moxelVar* var = moxelGetVar(interp, argv[2], -1);
        // The variable must exist, be of type VAR_AUTO and have a value. Otherwise the command
        // fails with "0" as its result and without a report.
        if (!var || var->type != VAR_AUTO || !var->value) {
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        }
        data = var->value;
        // A positive recorded size is used as the byte count, so a value with NUL bytes inside,
        // such as one readfile stored, is written whole. Without one the length of the text is
        // measured.
        size = var->size > 0 ? static_cast<size_t>(var->size) : moxelVarTextLength(var);
    }
    std::string text(data, size);
    if (unescape) {
        // Unescaping works on C strings: each NUL-free stretch separately.
        std::string out;
        size_t start = 0;
        // The test is <= so that the stretch after a final NUL, or an empty text, is handled as an
        // empty piece. For the bytes a, NUL, b the pieces are 0 to 1 and 2 to 3, then start
        // becomes 4 and the loop ends.
        while (start <= text.size()) {
            size_t end = text.find('\0', start);
            if (end == std::string::npos) end = text.size();
            std::vector<char> piece(text.begin() + static_cast<std::ptrdiff_t>(start),
                                    text.begin() + static_cast<std::ptrdiff_t>(end));
            piece.push_back('\0');
            moxelUnescape(piece.data());
            out.append(piece.data());
            // The separating NUL was left out of the piece, so it is put back here. The last piece
            // ends at the end of the text and gets none.
            if (end < text.size()) out.push_back('\0');
            start = end + 1;
        }
        text.swap(out);
    }
    size_t n = text.size();
    if (length_word) {
        long long want = std::strtoll(length_word, nullptr, 10);
        // The length can only shorten the text: 5 for a text of 3 bytes writes 3, and 0, a
        // negative number or a word that is no number writes everything.
        if (want >= 1 && static_cast<unsigned long long>(want) < n) n = static_cast<size_t>(want);
    }
    if (write_file(argv[1], text.data(), n, append ? 0 : 1)) return set_flag(interp, true);
    moxelReportError(interp, "%s: Failed to write '%s' (%s) at level %i in %s\r\n", argv[0], argv[1],
                     last_error_text().c_str(), moxelFrameLevel(interp), moxelProcName(interp));
    // The result is set after the report, so the failed command still leaves "0" behind.
    moxelSetResult(interp, "0", 1);
    return MOXEL_ERROR;
}

// ---- copyfile, movefile, ren --------------------------------------------------------------------------

namespace {

// The full path of a copy argument: trailing line ends, tabs and blanks dropped. Empty when it
// cannot be made.
std::string full_copy_path(const std::string& arg) {
    // The trimming works in place, hence the writable copy. An argument of nothing but blanks is
    // empty afterwards, so the lookup is skipped and the initial empty text of full is returned.
    std::vector<char> text(arg.begin(), arg.end());
    text.push_back('\0');
    rtrim_set(text.data(), "\r\n\t ");
    char full[MAX_PATH_TEXT + 1] = "";
    if (*text.data()) get_full_path(text.data(), full);
    return full;
}

// True when no file name is left after the last separator, as in "dir/". It trims the same
// characters as full_copy_path, so both judge the same text, and it must be given the argument as
// typed.
bool names_folder(const std::string& arg) {
    char name[MAX_PATH_TEXT + 1];
    std::vector<char> text(arg.begin(), arg.end());
    text.push_back('\0');
    rtrim_set(text.data(), "\r\n\t ");
    return *get_filename(text.data(), name) == '\0';
}

void add_sep(std::string& path) {
    // Either kind of separator counts as present, so "dir\" gets no second one. An empty path
    // becomes "/".
    if (path.empty() || !is_sep(path.back())) path += '/';
}

}  // namespace

// copyfile source target ?-y?
int moxelCommandCopyFile(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    std::string source = moxelPathArgument(argv[1]);
    std::string target = moxelPathArgument(argv[2]);
    bool overwrite = argc > 3 && strcasecmp(argv[3], "-y") == 0;
    // The target must be one file or one folder; only the source may be a pattern. This refusal is
    // printed to standard output and not reported as an error, and the result is left empty.
    if (has_wildcard(target.c_str())) {
        std::string line = std::string(argv[0]) + ": Invalid target filespec '" + target + "'\r\n";
        moxelPrintLine(line.c_str());
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    int64_t copied = 0;
    std::string from = full_copy_path(source), to = full_copy_path(target);
    // If either path cannot be made, the copying is skipped and the command ends normally with 0.
    // The test also guarantees that to is not empty when to.back() is read below.
    if (!from.empty() && !to.empty()) {
        // The folder the found names belong to, and the pattern that finds them.
        std::string folder, pattern;
        if (names_folder(source)) {
            folder = from;
            add_sep(folder);
            pattern = folder + "*.*";
        } else {
            char dir[MAX_PATH_TEXT + 1];
            get_path(from.c_str(), dir, MAX_PATH_TEXT);
            folder = dir;
            add_sep(folder);
            pattern = from;
        }
        // The target counts as a folder when it exists as one or was typed with a separator at the
        // end. In the second case the folder is made if it is missing, so "new/" creates it and
        // "new" names a file.
        if (is_dir(to.c_str()) || names_folder(target)) add_sep(to);
        bool into_folder = is_sep(to.back());
        if (into_folder && !is_dir(to.c_str())) MKDirs(to.c_str());
        fs_find_data d;
        fs_find* search = pattern.size() <= MAX_PATH_TEXT ? fs_find_first(pattern.c_str(), &d) : nullptr;
        if (search) {
            do {
                // Folders are skipped, so the copy does not go into subfolders. In a do loop
                // continue still evaluates the condition, so the search moves on to the next
                // entry.
                if (!strcmp(d.name, ".") || !strcmp(d.name, "..") || (d.attributes & FS_ATTR_DIRECTORY)) continue;
                std::string src = folder + d.name;
                std::string dst = into_folder ? to + d.name : to;
                // A path that is too long or a copy that fails is just not counted, and the loop
                // goes on with the other files. The last argument is the fail-if-exists flag,
                // which -y turns off.
                if (src.size() <= MAX_PATH_TEXT && dst.size() <= MAX_PATH_TEXT &&
                    fs_copy_file(src.c_str(), dst.c_str(), overwrite ? 0 : 1))
                    ++copied;
            } while (fs_find_next(search, &d));
            fs_find_close(search);
        }
    }
    // The number of copied files is the only sign of success: a source that matches nothing gives
    // 0 with a normal return.
    moxelSetResultInt(interp, copied);
    return MOXEL_OK;
}

// movefile source target ?-overwrite?
int moxelCommandMoveFile(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    std::string source = moxelPathArgument(argv[1]);
    std::string target = moxelPathArgument(argv[2]);
    bool overwrite = argc > 3 && strcmp(argv[3], "-overwrite") == 0;
    // The return value separates the outcomes: 1 is a completed move, -1 a missing source and -2 a
    // target in the way. These last two are errors, while any other value gives the result "0"
    // with a normal return.
    int moved = move_path(source.c_str(), target.c_str(), overwrite ? 1 : 0);
    if (moved == -1) {
        moxelReportError(interp, "%s: Source file %s not found at level %i in %s\r\n", argv[0], source.c_str(),
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (moved == -2) {
        moxelReportError(interp, "%s: %s already exists. User -overwrite at level %i in %s\r\n", argv[0],
                         target.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    return set_flag(interp, moved == 1);
}

// ren old new
int moxelCommandRen(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    // Names over the limit give "0" without reaching the file system, because the && below stops
    // before fs_move.
    bool fits = strlen(argv[1]) <= MAX_PATH_TEXT && strlen(argv[2]) <= MAX_PATH_TEXT;
    return set_flag(interp, fits && fs_move(argv[1], argv[2]) == 1);
}

// ---- sizes and kinds ------------------------------------------------------------------------------------

// filesize path
int moxelCommandFileSize(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    if (!file_exists(argv[1])) {
        moxelReportError(interp, "%s: %s accessing file '%s' at level %i in %s\r\n", argv[0], "Error", argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, get_file_size64(argv[1]));
    return MOXEL_OK;
}

// is_file path
int moxelCommandIsFile(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    std::string path = moxelPathArgument(argv[1]);
    // The folder test comes first, so a folder and a missing path both answer 0.
    return set_flag(interp, !is_dir(path.c_str()) && file_exists(path.c_str()));
}

// is_dir path
int moxelCommandIsDir(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    std::string path = argv[1];
    // One pair of enclosing braces is removed before the unescaping: "{my dir}" is tested as "my
    // dir". The size test keeps a lone "{" from matching as both ends.
    if (path.size() >= 2 && path.front() == '{' && path.back() == '}') path = path.substr(1, path.size() - 2);
    path = moxelPathArgument(path.c_str());
    // The device name is ruled out in any case of letters, whatever the file system would answer
    // for it.
    return set_flag(interp, strcasecmp(path.c_str(), "nul") != 0 && is_dir(path.c_str()));
}

// file exists path
int moxelFileExistsSub(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    std::string path = moxelPathArgument(argv[1]);
    // A root keeps its separator.
    while (path.size() > 1 && is_sep(path.back())) path.pop_back();
    return set_flag(interp, file_exists(path.c_str()));
}

// ---- path shapes ----------------------------------------------------------------------------------------

// addslash path-or-varname ?-var? ?-unix? ?-separator x?
int moxelCommandAddSlash(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    bool by_var = false;
    char separator = '/';  // the system writes "/" (-unix asks for it too)
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-var") == 0) {
            by_var = true;
        } else if (strcmp(argv[i], "-separator") == 0 && i + 1 < argc) {
            // An empty separator word leaves "/" in force. Of a longer word only the first
            // character counts, and the word is consumed either way.
            if (argv[i + 1][0]) separator = argv[i + 1][0];
            ++i;
        }
    }
    std::string text;
    if (by_var) {
        // A missing variable counts as an empty text. The variable is still written below, so with
        // -var it is set to the empty text.
        moxelVar* var = moxelGetVar(interp, argv[1], -1);
        if (var && var->value) text = var->value;
    } else {
        text = argv[1];
    }
    // An empty text stays empty: a lone separator would name the root.
    if (!text.empty() && !is_sep(text.back())) {
        // The limit is checked for the one extra byte before it is added. A text that already ends
        // in either kind of slash is left as it is, whatever -separator says.
        if (!moxelCheckValueSum(interp, text.size(), 1, argv[0])) return MOXEL_ERROR;
        text += separator;
    }
    moxelSetResultText(interp, text.c_str(), text.size());
    // The result is set first, then the variable receives the same text. A variable that refuses
    // it turns the command into an error.
    if (by_var && moxelSetVar(interp, argv[1], text.c_str()) != 0) return MOXEL_ERROR;
    return MOXEL_OK;
}

// normal_path path
int moxelCommandNormalPath(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    // The buffer starts out empty, so an empty argument, which skips the lookup, gives an empty
    // result.
    char full[MAX_PATH_TEXT + 1] = "";
    if (*argv[1]) get_full_path(argv[1], full);
    moxelSetResult(interp, full, 0);
    return MOXEL_OK;
}

// link_to_path shortcut
int moxelCommandLinkToPath(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    char target[MAX_PATH_TEXT + 1];
    if (!get_shortcut_target(argv[1], target, sizeof target)) {
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, target, 0);
    return MOXEL_OK;
}

// ---- the last system error -------------------------------------------------------------------------------

// get_win_error
int moxelCommandGetWinError(moxelInterp* interp, int, char**, void*) {
    // The code is shown as a signed 32-bit number, so 4294967295 appears as -1.
    moxelSetResultInt(interp, static_cast<int32_t>(get_last_error()));
    return MOXEL_OK;
}

// win_error code|clear
int moxelCommandWinError(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (strcmp(argv[1], "clear") == 0) {
        set_last_error(0);
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    // The cast to 32 bits undoes the signed form of get_win_error: "-1" becomes 4294967295 again.
    // A word that is no number counts as 0, the value with which last_error_text asks for the last
    // error.
    uint32_t code = static_cast<uint32_t>(std::strtoll(argv[1], nullptr, 10));
    char* text = GetErrorText(code);
    moxelSetResult(interp, text ? text : "", 0);
    std::free(text);
    return MOXEL_OK;
}
