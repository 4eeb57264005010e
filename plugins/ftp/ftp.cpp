// moxel_ftp: the ftp command, listing, measuring, testing, downloading and uploading files on an
// FTP server. Each command opens its own session and closes it before returning.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "lib/console.h"
#include "lib/files.h"
#include "platform/keys.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/plugin_lib.h"
#include "plugins/ftp/ftp_session.h"

// Turns one ftp command line into one session's work and a text result. dorvoFTP checks the
// subcommand, has parse fill a settings record and hands it, with a fresh counters record, to the
// routine for that subcommand. That routine gets its session from connect and passes it down to
// the helpers that list, fetch or send. The session's current remote folder is shared state: the
// transfer code builds remote paths from ftp_current_dir, so the right folder must be entered
// before each transfer. Failed connections and transfers end up in the counters and the printed
// text, while only a syntax error makes the command itself fail.
MOXEL_PLUGIN_IDENTITY(107, "20191201", "FTP (File Transfer Protocol) Plugin", false);
MOXEL_PLUGIN_COMMANDS("ftp");
MOXEL_PLUGIN_FUNCTIONS("dorvoFTP");

namespace {

// The position of a text is its error number, and the code stores these numbers as literals
// (c.error = 17 means "Failed to chdir into remote directory"). Inserting or reordering entries
// would change the meaning of every such literal.
const char* const kErrorTexts[] = {"Success",
                                   "Bad or incorrect parameter(s) passed",
                                   "File not found",
                                   "Failed to open an internet connection",
                                   "FTP server refused a connection",
                                   "Failed to FTP download file",
                                   "Failed to FTP upload file",
                                   "Failed to create remote directory",
                                   "Failed to create local directory",
                                   "Upload multiple files to single file",
                                   "Local file already exists",
                                   "Remote file already exists",
                                   "Wildcards are not allowed for FTP downloads",
                                   "Invalid or missing file",
                                   "UNC paths are not allowed",
                                   "Failed to resolve LNK file",
                                   "Invalid DNS name given",
                                   "Failed to chdir into remote directory",
                                   "Failed to chdir into local directory",
                                   "Totally unexpected error"};

// Any number outside 0 to 19 gets the last text, so an unknown code can't read past the table.
const char* FTPErrorText(long n) { return kErrorTexts[n >= 0 && n <= 19 ? n : 19]; }

const char kSyntax[] =
    "Syntax is:\r\nftp hostname get|put|ls filepathspec ?-u username? ?-p password?\r\n"
    "    ?-t targetpath? ?-pasv? ?-overwrite? ?-port port? ?-v?\r\n"
    "ftp hostname size|exists filespec ?filespec...? ?-u username? ?-p password?\r\n"
    "    ?-port port? ?-pasv?";

// Set when Esc cancels a transfer; cleared when a command starts, so one cancel stops one command.
bool g_cancelled = false;

// What the command words asked for. target starts as "/", so target_given is what tells an
// explicit -t / from no -t at all: a download without -t goes below the current local folder, not
// to the root.
struct settings {
    std::string host, sub;
    std::vector<std::string> patterns;
    std::string user, password, target = "/";
    bool target_given = false;
    int port = 21;
    bool passive = false, overwrite = false, recursive = false, verbose = false, lower = false, debug = false;
};

// The tally of one command, passed by reference through every level of a recursion. error holds
// only the latest code set, not a history, while files, failures and bytes add up.
struct counters {
    long files = 0, failures = 0, error = 0;
    int64_t bytes = 0;
    bool cancelled = false;
};

// Points at the settings on dorvoFTP's stack, so it is valid only while that command runs and must
// be null again before the record goes away.
const settings* g_current = nullptr;  // whose password every printed text is cleaned of

// The text with every occurrence of the password replaced, for whatever is printed.
std::string masked(std::string text) {
    // An empty password has to leave early: find("") matches at every position, so the loop below
    // would insert stars without end.
    if (!g_current || g_current->password.empty()) return text;
    const std::string& p = g_current->password;
    // The search resumes 8 characters on, just past the stars written. Otherwise a password such
    // as "*" would be found again inside its own replacement and the loop would not finish.
    for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 8)) text.replace(at, p.size(), "********");
    return text;
}

// Formats in two passes: the first only measures, the second writes into a string of exactly that
// size. A format error or an empty result gives an empty string.
std::string vformat(const char* format, va_list ap) {
    va_list copy;
    // A va_list can be walked only once, so the measuring pass uses a copy and leaves ap for the
    // writing pass.
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size passed is one more than the text because vsnprintf also writes the closing NUL,
    // which lands on the string's own terminator.
    if (n > 0) vsnprintf(text.data(), text.size() + 1, format, ap);
    return text;
}

void say(uint16_t colour, const char* prefix, const char* format, ...) __attribute__((format(printf, 3, 4)));
void say(uint16_t colour, const char* prefix, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = masked(vformat(format, ap));
    va_end(ap);
    // The finished text goes through "%s", never as the format itself, because file names and
    // server replies may contain percent signs.
    colour_printf(colour, prefix, "%s", text.c_str());
}

void debug(const settings& st, const char* format, ...) __attribute__((format(printf, 2, 3)));
void debug(const settings& st, const char* format, ...) {
    // Leaves before formatting, so debug calls cost next to nothing without -debug.
    if (!st.debug) return;
    va_list ap;
    va_start(ap, format);
    std::string text = masked(vformat(format, ap));
    va_end(ap);
    ConsolePrintf("%s", text.c_str());
}

const char kArrow[] = {' ', 0x10, ' ', 0};

// Builds the line in fixed columns: the number right-aligned in 12, a three-character unit, then
// at most 60 characters of the name. 1536 bytes is divided by 1024 and shows as 1.50 Kb; 1023
// stays a plain byte count with a blank unit, which keeps the names aligned.
std::string size_text(int64_t size, const char* tail, const char* name) {
    char number[400];
    const char* unit = "   ";
    if (size >= 1048576) {
        format_double_commas(static_cast<double>(size) / 1048576.0, number, 2, ',', 3, 0);
        unit = " Mb";
    } else if (size >= 1024) {
        format_double_commas(static_cast<double>(size) / 1024.0, number, 2, ',', 3, 0);
        unit = " Kb";
    } else {
        format_int64_commas(size, number, ',', 3, 0);
    }
    char line[600];
    snprintf(line, sizeof line, "%12s%s %-.60s%s", number, unit, name, tail);
    return line;
}

// Returns to the first column, blanks the line and returns again, so that a shorter text leaves
// nothing of the pending line behind.
void line_start() {
    ConsolePrintf("\r");
    ClearToEol(' ');
    ConsolePrintf("\r");
}

// Prints no line end on purpose: the cursor stays on this line, and FTPShowDone, FTPShowSkipped or
// an error message then overwrites it.
void FTPShowPending(const char* name, int64_t size) {
    line_start();
    say(14, " ? ", "%s", size_text(size, "", name).c_str());
}

// Replaces the pending line with the final one; the "\n" passed as tail is what makes it stay.
void FTPShowDone(uint16_t colour, const char* name, int64_t size) {
    line_start();
    say(colour, kArrow, "%s", size_text(size, "\n", name).c_str());
}

void FTPShowSkipped(const char* name, int64_t size, long error) {
    line_start();
    say(12, kArrow, "%s", size_text(size, "\n", name).c_str());
    say(12, nullptr, "                Error: %li %-.50s\r\n", error, FTPErrorText(error));
}

// Esc counts only when a person can press it.
bool esc_cancel(const settings& st) { return keys_input_is_terminal() && esc_pressed(st.verbose); }

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// folder_part, name_part and with_slash look for "/" only, so paths typed by the user pass through
// here before they are split.
std::string slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Keeps the closing slash, so folder_part plus name_part gives the path back: "pub/a.txt" splits
// into "pub/" and "a.txt". A path without a slash has an empty folder part.
std::string folder_part(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_part(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty folder becomes "/", the root, and not the current folder; callers that mean the current
// folder must deal with the empty text first.
std::string with_slash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool has_wild(const std::string& t) { return t.find_first_of("*?") != std::string::npos; }

// A name from the server becomes a local file only when it is one plain name.
bool safe_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Returns null on failure with the reason in c.error, so callers test the pointer before using it.
// A session returned belongs to the caller, who must end it with ftp_close. transfer only decides
// whether a failure is printed with -v; ls, size and exists pass false and stay quiet.
ftp_session* connect(const settings& st, counters& c, bool passive, bool transfer) {
    debug(st, " DEBUG: connecting to %s port %i as %s password %s\n", st.host.c_str(), st.port,
          st.user.empty() ? "anonymous" : st.user.c_str(), st.password.empty() ? "(none)" : "********");
    int error = 0;
    ftp_session* s = ftp_open(st.host.c_str(), st.port, st.user.c_str(), st.password.c_str(), passive, &error);
    if (!s) {
        c.error = error;
        if (st.verbose && transfer) {
            if (error == 3) say(8, nullptr, "Error: Network connection failed (Check connectivity)\r\n");
            else say(8, nullptr, "Error: Connection to FTP server failed (Check hostname and credentials)\r\n");
        }
    }
    return s;
}

// Finds out by trying to enter the path, then goes back to the folder that was current, so a
// caller that wants to work there must still call ftp_set_dir. A path with a wildcard is answered
// without asking the server.
bool is_remote_dir(ftp_session* s, const std::string& path) {
    if (has_wild(path)) return false;
    std::string saved = ftp_current_dir(s);
    bool ok = ftp_set_dir(s, path);
    if (ok) ftp_set_dir(s, saved);
    return ok;
}

// The remote folder (ending in a slash) and the file-name part a pattern names: a folder alone
// names all its files.
void pattern_parts(ftp_session* s, const std::string& pattern, std::string& folder, std::string& name) {
    // The folder test comes before the split because a folder may be given without its closing
    // slash: "pub/docs" becomes "pub/docs/" and "*.*" when it can be entered, else "pub/" and
    // "docs".
    if (is_remote_dir(s, pattern)) {
        folder = pattern;
        name = "*.*";
    } else {
        folder = folder_part(pattern);
        name = name_part(pattern);
    }
    // A pattern without any slash has an empty folder part, so "*.txt" ends up as "/" and "*.txt".
    folder = with_slash(folder);
}

// FTPListFiles: the files (or the folders) that the pattern names, each as folder plus name. Names that
// are no plain names are refused and counted.
std::vector<std::string> list_files(ftp_session* s, const settings& st, counters& c, const std::string& pattern,
                                    bool folders) {
    std::string folder, name;
    pattern_parts(s, pattern, folder, name);
    // Happens for a pattern that ends in a slash but could not be entered as a folder.
    if (name.empty()) name = "*.*";
    std::vector<std::string> out;
    std::vector<ftp_entry> entries;
    // Enters the folder and leaves the session there, so the current remote folder has changed
    // when this returns. Failure gives an empty list with c.error 17, which is how a caller can
    // tell it from a folder without matches.
    if (!ftp_set_dir(s, folder) || !ftp_list(s, ftp_current_dir(s), entries)) {
        c.error = 17;
        return out;
    }
    for (const ftp_entry& e : entries) {
        // Kind and mask are tested before the name check, so a refused name is counted only in the
        // pass that looks for its kind, not in both the file pass and the folder pass of
        // download_tree.
        if (e.folder != folders || !ftp_name_matches(name.c_str(), e.name.c_str())) continue;
        if (!safe_name(e.name)) {
            if (st.verbose) say(12, kArrow, "Error: refused name from server: %-.60s\r\n", e.name.c_str());
            c.error = 13;
            ++c.failures;
            continue;
        }
        out.push_back(folder + e.name);
    }
    return out;
}

// Names that differ only in case compare equal, so their order among themselves is not fixed.
void sort_nocase(std::vector<std::string>& v) {
    std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
}

// Steps 5 to 7 of a download: one remote file of the current remote folder into a local path.
void download_one(ftp_session* s, const settings& st, counters& c, const std::string& remote,
                  const std::string& local, int64_t listed, bool size_from_file) {
    if (st.verbose) FTPShowPending(name_part(remote).c_str(), listed);
    struct stat info;
    // info is reused further down for the finished file, so what it holds here counts only for
    // this test.
    bool exists = stat(local.c_str(), &info) == 0;
    if (exists && !st.overwrite) {
        if (st.verbose) {
            say(12, nullptr, "Error %s\r\n", local.c_str());
            say(12, nullptr, "Error: %li %-.60s\r\n", 10L, FTPErrorText(10));
        }
        c.error = 10;
        ++c.failures;
        return;
    }
    // A read-only local file would otherwise stop the overwrite that -overwrite asked for.
    if (exists) set_file_normal(local.c_str());
    int64_t got = 0;
    // remote is a bare name, completed with the session's current folder, so the caller must have
    // entered that folder already.
    if (ftp_get(s, ftp_current_dir(s) + remote, local.c_str(), &got)) {
        ++c.files;
        int64_t size = listed;
        // With size_from_file the bytes counted are those now on disk; otherwise, or if the file
        // can't be examined, the size from the listing is used.
        if (size_from_file && stat(local.c_str(), &info) == 0) size = info.st_size;
        c.bytes += size;
        if (st.verbose) FTPShowDone(10, name_part(remote).c_str(), size);
        return;
    }
    ++c.failures;
    if (!st.verbose) return;
    std::string response = ftp_last_response(s);
    while (!response.empty() && strchr(".\r\n", response.back())) response.pop_back();
    // The line ends at the tail are stripped first, because the text after the last one would
    // otherwise be empty. "150 Opening\r\n550 No such file.\r\n" is cut to end in "file" and then
    // reduced to "550 No such file".
    response = last_line(response.c_str());
    line_start();
    if (!response.empty()) {
        say(12, nullptr, "%s - %s\n", response.c_str(), remote.c_str());
    } else {
        long e = ftp_last_error(s);
        say(12, nullptr, "Error %li: %s - %s\r\n", e, ftp_error_text(e), remote.c_str());
    }
}

// Drops the status of ftp_list, so callers can't tell a failed listing from an empty folder.
std::vector<ftp_entry> entries_of(ftp_session* s, const std::string& folder) {
    std::vector<ftp_entry> entries;
    ftp_list(s, folder, entries);
    return entries;
}

// Compares names exactly, unlike the mask matching elsewhere, and gives 0 when no file has the
// name.
int64_t listed_size(const std::vector<ftp_entry>& entries, const std::string& name) {
    for (const ftp_entry& e : entries)
        if (e.name == name && !e.folder) return e.size;
    return 0;
}

// get without -r: the first pattern, into the current local folder.
void get_plain(const settings& st, counters& c) {
    std::string pattern = slashes(st.patterns[0]);
    // A closing slash means all files of that folder, so the mask is added before the pattern is
    // split.
    if (!pattern.empty() && pattern.back() == '/') pattern += "*.*";
    ftp_session* s = connect(st, c, st.passive, true);
    if (!s) return;
    std::string folder, name;
    pattern_parts(s, pattern, folder, name);
    if (st.lower) folder = lowered(folder);
    std::vector<ftp_entry> entries;
    if (!ftp_set_dir(s, folder) || !ftp_list(s, ftp_current_dir(s), entries)) {
        if (st.verbose) say(12, nullptr, "Error: Failed to remote chdir to %s\r\n", folder.c_str());
        c.error = 17;
        ++c.failures;
        ftp_close(s);
        return;
    }
    for (const ftp_entry& e : entries) {
        if (!ftp_name_matches(name.c_str(), e.name.c_str())) continue;
        // Each matching entry starts with a clean code, so after the loop c.error speaks only of
        // the last match; the failures counter keeps the total.
        c.error = 0;
        // Esc is asked for before and after each transfer, so a key pressed during a file takes
        // effect without starting the next one.
        if (esc_cancel(st)) {
            c.cancelled = true;
            break;
        }
        if (e.folder) continue;
        if (!safe_name(e.name)) {
            if (st.verbose) say(12, kArrow, "Error: refused name from server: %-.60s\r\n", e.name.c_str());
            c.error = 13;
            ++c.failures;
            continue;
        }
        std::string local = st.lower ? lowered(e.name) : e.name;
        download_one(s, st, c, e.name, local, e.size, false);
        if (esc_cancel(st)) {
            c.cancelled = true;
            break;
        }
    }
    ftp_close(s);
}

// Uses stat, which follows symbolic links, so a link to a folder counts as a folder.
bool local_dir(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void download_array(ftp_session* s, const settings& st, counters& c, const std::vector<std::string>& files,
                    const std::string& local_base, const std::string& remote_base) {
    std::string base = local_base.empty() ? "." : local_base;
    // The second local_dir call accepts a folder that is there even though MKDirs reported
    // failure, for instance because another program created it in between.
    if (!local_dir(base) && !MKDirs(base.c_str()) && !local_dir(base)) {
        debug(st, " DEBUG:FTPDownloadFilesArray: MKDirs [%s] failed\n", base.c_str());
        c.error = 8;
        ++c.failures;
    }
    if (!local_dir(base)) {
        c.error = 18;
        return;
    }
    // The closing slash is cut from the prefix so that the rest keeps its leading one. With
    // remote_base "pub/docs/" and a file in "pub/docs/a/", rel is "/a/" and the file goes to base
    // + "//a/", where the doubled slash counts as one. With remote_base "/" the prefix is empty,
    // matches everything, and the whole remote folder is kept.
    std::string prefix = remote_base;
    if (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    for (const std::string& path : files) {
        if (esc_cancel(st)) {
            c.cancelled = true;
            break;
        }
        std::string folder = folder_part(path);
        std::string rel = folder;
        if (!remote_base.empty() && strncasecmp(folder.c_str(), prefix.c_str(), prefix.size()) == 0)
            rel = folder.substr(prefix.size());
        std::string local_folder = with_slash(base) + rel;
        if (!local_dir(local_folder)) MKDirs(local_folder.c_str());
        std::string local = with_slash(local_folder) + name_part(path);
        // All paths from one list_files call share a folder, so if it can't be entered the
        // remaining files would fail the same way and the loop ends.
        if (!ftp_set_dir(s, folder.empty() ? "/" : folder)) {
            if (st.verbose) say(12, nullptr, "Error: Failed to chdir to %s\r\n", folder.c_str());
            c.error = 17;
            break;
        }
        // The array carries only paths, so the size for the pending line comes from listing the
        // folder again, once for each file.
        std::vector<ftp_entry> entries = entries_of(s, ftp_current_dir(s));
        download_one(s, st, c, name_part(path), local, listed_size(entries, name_part(path)), true);
        if (esc_cancel(st)) {
            c.cancelled = true;
            break;
        }
    }
}

void download_tree(ftp_session* s, const settings& st, counters& c, const std::string& pattern,
                   const std::string& local, const std::string& remote_base, int depth) {
    // The depth limit ends the descent when links on the server make a folder contain itself.
    if (g_cancelled || depth > 64) return;
    std::vector<std::string> files = list_files(s, st, c, pattern, false);
    sort_nocase(files);
    download_array(s, st, c, files, local, remote_base);
    // c.cancelled only ends the array; copying it to g_cancelled makes every level above return
    // too, as well as the pattern loop in get_recursive.
    if (c.cancelled) {
        g_cancelled = true;
        return;
    }
    bool folder = is_remote_dir(s, pattern);
    std::string mask = folder ? "*.*" : name_part(pattern);
    if (mask.empty()) mask = "*.*";
    // Every subfolder is entered, whatever the mask of the files.
    std::string all = (folder ? with_slash(pattern) : folder_part(pattern)) + "*.*";
    std::vector<std::string> folders = list_files(s, st, c, all, true);
    sort_nocase(folders);
    for (const std::string& f : folders) download_tree(s, st, c, f + "/" + mask, local, remote_base, depth + 1);
}

void get_recursive(const settings& st, counters& c) {
    // Without -t the tree lands below the current folder.
    std::string target = st.target_given ? slashes(st.target) : ".";
    if (st.lower) target = lowered(target);
    if (target.empty()) return;
    // The target is prepared before connecting, so a local folder that can't be made costs no
    // session.
    if (!local_dir(target) && !MKDirs(target.c_str()) && !local_dir(target)) {
        c.error = 8;
        return;
    }
    ftp_session* s = connect(st, c, st.passive, true);
    if (!s) return;
    for (const std::string& given : st.patterns) {
        std::string pattern = slashes(given);
        if (local_dir(pattern)) pattern = with_slash(pattern);
        if (st.lower) pattern = lowered(pattern);
        // The part up to the last slash is what gets stripped from local paths, so the closing
        // slash matters. "pub/docs" has the base "pub/" and its files land in target/docs, while
        // "pub/docs/" is its own base and its files land directly in the target.
        std::string base = folder_part(pattern);
        char after[261];
        base = with_slash(slashes(value_after_colon(base.c_str(), after)));
        download_tree(s, st, c, pattern, target, base, 0);
        if (g_cancelled) break;
    }
    ftp_close(s);
}

// Creates each missing level of a remote folder; a server's no is not a failure here (the folder
// may be there already: entering it tells).
bool make_remote_levels(ftp_session* s, const std::string& folder) {
    // For "/a/b/c" the loop creates /a and /a/b, starting at position 1 to skip the leading slash,
    // and the line after it creates /a/b/c. Only an error other than kFtpExtendedError stops the
    // climb. path must not be empty, since its last character is read below.
    std::string path = ftp_absolute(s, folder);
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (!ftp_make_dir(s, path.substr(0, at)) && ftp_last_error(s) != kFtpExtendedError) return false;
    if (path.back() != '/' && !ftp_make_dir(s, path) && ftp_last_error(s) != kFtpExtendedError) return false;
    return true;
}

// Existing folders skip the creation; either way the last step enters the folder, which is also
// the real proof that it exists.
bool make_remote_dir(ftp_session* s, const std::string& folder) {
    return (is_remote_dir(s, folder) || make_remote_levels(s, folder)) && ftp_set_dir(s, folder);
}

void upload_tree(ftp_session* s, const settings& st, counters& c, const std::string& pattern,
                 const std::string& target, int depth) {
    if (g_cancelled || depth > 64) return;
    std::string t = target;
    while (!t.empty() && t[0] == '/') t.erase(0, 1);
    std::string remote = with_slash("/" + t);
    std::string folder = folder_part(pattern);
    char after[261];
    folder = slashes(value_after_colon(folder.c_str(), after));
    while (!folder.empty() && folder[0] == '/') folder.erase(0, 1);
    remote += folder;
    std::string mask = name_part(pattern);
    char** names = nullptr;
    // A limit of 0 makes get_file_list count first, so no file is left out. The array and its
    // texts are heap memory that this function must free.
    int count = get_file_list(pattern.c_str(), &names, 0);
    if (count < 0) {
        debug(st, "DEBUG: Out of memory in FTPUploadFilesRecursive_R: (%i) max_files=%i", count, 0);
        c.error = 2;
    }
    // The remote folder is made only when there are files to send, so a local folder without
    // matches creates nothing on the server. It also becomes the current folder, on which the
    // paths below are built.
    if (count > 0 && !make_remote_dir(s, remote)) {
        debug(st, "DEBUG: Failed to create or set directory %s\n", remote.c_str());
        c.error = 7;
        count = 0;
    }
    for (int i = 0; i < count && names; ++i) {
        std::string local = names[i];
        std::string name = name_part(local);
        if (st.recursive && st.lower) name = lowered(name);
        struct stat info;
        int64_t size = stat(local.c_str(), &info) == 0 ? info.st_size : 0;
        if (st.verbose) FTPShowPending(name.c_str(), size);
        int64_t remote_size = 0;
        // Asking for the size serves as the existence test: an answer means the remote file is
        // there and is skipped. With -overwrite the question is not sent at all.
        if (!st.overwrite && ftp_size(s, ftp_current_dir(s) + name, &remote_size)) {
            if (st.verbose) FTPShowSkipped(name.c_str(), size, 11);
            c.error = 11;
            ++c.failures;
            continue;
        }
        bool ok = ftp_put(s, local.c_str(), ftp_current_dir(s) + name);
        // The file is sent at most twice: round 0 reports the first failure and tries again, round
        // 1 reports the second and ends. Each round adds to failures, so a file that succeeds on
        // the second try counts once in failures and once in files.
        for (int attempt = 0; !ok && attempt < 2; ++attempt) {
            ++c.failures;
            long e = ftp_last_error(s);
            if (st.verbose) {
                line_start();
                say(12, kArrow, "Error: %-8li %-.60s\n", e, local.c_str());
                if (e == kFtpExtendedError) say(12, nullptr, "FTP Error: %s (Code: %li)\n", ftp_last_response(s), e);
            }
            if (attempt == 1 || (st.verbose && e != kFtpExtendedError)) break;
            // Tried once more in active mode.
            ftp_set_passive(s, false);
            ok = ftp_put(s, local.c_str(), ftp_current_dir(s) + name);
            // The session is shared by all remaining files, so the mode the user chose is put back
            // whatever the retry gave.
            ftp_set_passive(s, st.passive);
        }
        if (ok) {
            ++c.files;
            c.bytes += size;
            if (st.verbose) FTPShowDone(10, (ftp_current_dir(s) + name).c_str(), size);
        }
    }
    for (int i = 0; i < count && names; ++i) free(names[i]);
    free(names);
    if (g_cancelled) return;
    std::string local_folder = folder_part(pattern);
    if (mask.empty()) mask = "*.*";
    DIR* d = opendir(local_folder.empty() ? "." : local_folder.c_str());
    if (!d) return;
    // Names are collected and the directory closed before descending, so a deep tree doesn't hold
    // one open directory per level, and the folders can be sorted.
    std::vector<std::string> subs;
    while (dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (local_dir(local_folder + e->d_name)) subs.push_back(e->d_name);
    }
    closedir(d);
    sort_nocase(subs);
    for (const std::string& sub : subs) {
        if (g_cancelled) break;
        upload_tree(s, st, c, local_folder + sub + "/" + mask, target, depth + 1);
    }
}

void put_files(const settings& st, counters& c) {
    ftp_session* s = connect(st, c, st.passive, true);
    if (!s) return;
    std::string target = slashes(st.target);
    if (st.recursive && st.lower) target = lowered(target);
    if (st.target_given) {
        if (!is_remote_dir(s, target)) {
            if (!make_remote_levels(s, target)) {
                c.error = 7;
                ftp_close(s);
                return;
            }
        }
        // An explicit target is entered once up front, so one that can't be reached ends the
        // command before any file is sent.
        if (!ftp_set_dir(s, target)) {
            if (st.verbose) say(12, nullptr, "Error: Failed to chdir to %s\r\n", target.c_str());
            c.error = 17;
            ftp_close(s);
            return;
        }
    }
    for (const std::string& given : st.patterns) {
        std::string pattern = slashes(given);
        if (local_dir(pattern)) pattern = with_slash(pattern);
        if (st.recursive && st.lower) pattern = lowered(pattern);
        upload_tree(s, st, c, pattern, target, 0);
    }
    ftp_close(s);
}

// Appends one element, wrapped in braces when it holds a blank or a tab.
void append_item(std::string& out, const std::string& text) {
    if (!out.empty()) out += ' ';
    bool wrap = text.find_first_of(" \t") != std::string::npos;
    out += wrap ? "{" + text + "}" : text;
}

std::string ls_files(const settings& st, counters& c) {
    std::string out;
    ftp_session* s = connect(st, c, st.passive, false);
    if (!s) return out;
    // Only the first pattern is listed, and folders are left out. Each element is the folder plus
    // the name, not the bare name.
    for (const std::string& f : list_files(s, st, c, slashes(st.patterns[0]), false)) append_item(out, f);
    ftp_close(s);
    return out;
}

// Builds one {pattern number} pair per pattern in the order given, with inner braces around a
// pattern that holds blanks: "{pub/a.txt 120} {{pub/my file} 0}". Without a session every number
// is 0, so the caller still gets a pair for each pattern.
std::string size_or_exists(const settings& st, counters& c, bool size) {
    std::string out;
    ftp_session* s = connect(st, c, size ? st.passive : false, false);
    for (const std::string& given : st.patterns) {
        std::string pattern = slashes(given);
        int64_t value = 0;
        if (s) {
            std::string folder = folder_part(pattern), name = name_part(pattern);
            if (size) {
                if (folder.empty()) folder = "/";
                for (const ftp_entry& e : entries_of(s, folder))
                    if (ftp_name_matches(name.c_str(), e.name.c_str())) {
                        // size takes the first entry that matches the mask, and a folder counts as
                        // 0; it does not add up several matches.
                        value = e.folder ? 0 : e.size;
                        break;
                    }
            } else if (name.empty()) {
                // A pattern ending in a slash has no name to look for, so exists asks whether the
                // folder can be entered.
                value = is_remote_dir(s, pattern) ? 1 : 0;
            } else {
                for (const ftp_entry& e : entries_of(s, folder.empty() ? ftp_current_dir(s) : folder))
                    if (ftp_name_matches(name.c_str(), e.name.c_str())) value = 1;
            }
        }
        char number[32];
        snprintf(number, sizeof number, "%" PRId64, value);
        std::string item = pattern.find_first_of(" \t") != std::string::npos ? "{" + pattern + "}" : pattern;
        if (!out.empty()) out += ' ';
        out += "{" + item + " " + number + "}";
    }
    ftp_close(s);
    return out;
}

// Reads argv[1] and argv[2] unchecked, so the caller must have made sure they are there. Options
// may stand anywhere after the subcommand, and whatever is not recognised becomes a pattern,
// including an option such as -u that is the last word and so has no value.
int parse(int argc, char** argv, settings& st) {
    st.host = argv[1];
    st.sub = argv[2];
    for (int i = 3; i < argc; ++i) {
        const char* w = argv[i];
        bool more = i + 1 < argc;
        if (!strcmp(w, "-pasv")) st.passive = true;
        else if (!strcmp(w, "-overwrite")) st.overwrite = true;
        else if (more && !strcasecmp(w, "-u")) st.user = argv[++i];
        else if (more && !strcasecmp(w, "-p")) st.password = argv[++i];
        else if (more && !strcasecmp(w, "-t")) {
            st.target = argv[++i];
            st.target_given = true;
        } else if (more && !strcasecmp(w, "-port")) {
            // Any port of 1 to 65535 is used as given; anything else is the FTP port.
            long port = atol(argv[++i]);
            st.port = port > 0 && port <= 65535 ? static_cast<int>(port) : 21;
        } else if (!strcmp(w, "-r")) st.recursive = true;
        else if (!strcmp(w, "-v")) st.verbose = true;
        else if (!strcmp(w, "-lc")) st.lower = true;
        else if (!strcmp(w, "-debug")) st.debug = true;
        else st.patterns.push_back(w);
    }
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoFTP(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        g_cancelled = false;
        static const char* const subs[] = {"get", "put", "ls", "size", "exists"};
        bool known = false;
        for (const char* s : subs) known = known || (argc >= 3 && !strcmp(argv[2], s));
        // At least four words are needed: the command, host, subcommand and one more. This check
        // also protects parse.
        if (argc < 4 || !known) {
            ConsolePrintf("%s", kSyntax);
            moxel_set_result(interp, "");
            return 1;
        }
        settings st;
        parse(argc, argv, st);
        // Set before any routine can print, since masked leaves text unchanged while this is null.
        g_current = &st;
        counters c;
        std::string result;
        char number[32];
        // Four words may all be options, as in "ftp host get -v". get_plain and ls_files read
        // patterns[0] without a check, so this case must be answered here.
        if (st.patterns.empty()) {
            result = st.sub == "get" || st.sub == "put" ? "0" : "";
        } else if (st.sub == "get" || st.sub == "put") {
            if (st.sub == "put") put_files(st, c);
            else if (st.recursive) get_recursive(st, c);
            else get_plain(st, c);
            // get and put return the number of files transferred, so a failed connection shows as
            // 0 and not as a command error.
            snprintf(number, sizeof number, "%li", static_cast<long>(static_cast<int32_t>(c.files)));
            result = number;
            debug(st, " DEBUG: %li files, %li failures, %" PRId64 " bytes, error %li\n", c.files, c.failures, c.bytes,
                  c.error);
        } else if (st.sub == "ls") {
            result = ls_files(st, c);
        } else {
            result = size_or_exists(st, c, st.sub == "size");
        }
        g_current = nullptr;
        moxel_set_result(interp, result.c_str());
        return 0;
    });
}
