// clipboard.cpp -- the clipboard as a per-user store of our own.
#include "platform/clipboard.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps one clipboard text per user in a file inside a private folder, or in process memory when
// the tests ask for it. Opening takes an exclusive lock on a separate lock file and loads the
// text; reading, setting and emptying then work on that open state, and closing drops the text and
// the lock. Callers must open before those three calls and close afterwards. The state is held in
// plain globals, so one process has one clipboard open at a time.
bool g_memory = false;    // the tests' clipboard in the process
bool g_open = false;
char* g_text = nullptr;   // the text while open (memory: always)
bool g_other = false;     // memory clipboard: a format that is not text
int g_lock_fd = -1;
std::string g_folder;     // the store's folder while open

// A folder the user alone may use, made when missing.
bool private_folder(const std::string& path) {
    // A folder that already exists is fine here; the checks below decide whether it can be used.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    // lstat does not follow links, so a symbolic link fails the directory test even when it points
    // to a directory.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    // A mode of 0755 leaves 055 under the mask, so the folder is narrowed to 0700.
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

// Prefers the user's runtime folder and otherwise falls back to the temporary one. The empty
// string tells callers that neither could be used.
std::string find_folder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        struct stat st;
        if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
            std::string path = std::string(runtime) + "/moxel";
            if (private_folder(path)) return path;
        }
    }
    const char* tmp = getenv("TMPDIR");
    std::string root = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The user id keeps users apart in a shared folder: "/tmp" and id 1000 give "/tmp/moxel-1000".
    std::string path = root + "/moxel-" + std::to_string(static_cast<unsigned long>(geteuid()));
    return private_folder(path) ? path : std::string();
}

std::string store_file(const std::string& folder) { return folder + "/clipboard"; }

// The store's text: a new heap text (up to its first NUL, as a text format holds), NULL when
// there is none.
char* read_store(const std::string& folder) {
    int fd = open(store_file(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    size_t end = data.find('\0');
    if (end != std::string::npos) data.resize(end);
    char* text = static_cast<char*>(malloc(data.size() + 1));
    if (!text) return nullptr;
    memcpy(text, data.data(), data.size());
    text[data.size()] = '\0';
    return text;
}

// Writes a second file and renames it over the store, so a failed write leaves the existing store
// file untouched.
bool write_store(const std::string& folder, const char* text, size_t length) {
    std::string target = store_file(folder), fresh = target + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = true;
    const char* p = text;
    size_t left = length;
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    // close stands first so that it runs even after a failed write; its own error also counts as a
    // failure.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(fresh.c_str(), target.c_str()) == 0;
    if (!ok) unlink(fresh.c_str());
    return ok;
}

// Tries up to 100 times with 10 ms pauses, about one second in all, so a stuck holder cannot block
// the caller for good.
bool take_lock(int fd, int kind) {
    for (int tries = 0; tries < 100; ++tries) {
        if (flock(fd, kind | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        struct timespec t = {0, 10 * 1000000L};
        nanosleep(&t, nullptr);
    }
    return false;
}

}  // namespace

std::string sys_clipboard_folder() { return g_memory ? std::string() : find_folder(); }

void sys_clipboard_use_memory(bool on) {
    // Must come before g_memory changes: the close picks its branch by the old mode, and only the
    // stored one releases the lock.
    if (g_open) sys_clipboard_close();
    g_memory = on;
    free(g_text);
    g_text = nullptr;
    g_other = false;
}

void sys_clipboard_put_other_format() {
    if (g_memory) g_other = true;
}

bool sys_clipboard_open() {
    // Opens do not nest; a second one fails until the first is closed.
    if (g_open) return false;
    if (g_memory) {
        g_open = true;
        return true;
    }
    std::string folder = find_folder();
    if (folder.empty()) return false;
    // The lock has its own file because the text file is replaced by rename, and a lock on it
    // would stay with the old file.
    int fd = open((folder + "/clipboard.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (!take_lock(fd, LOCK_EX)) {
        close(fd);
        return false;
    }
    g_lock_fd = fd;
    g_folder = folder;
    // Read only once the lock is held. NULL is a valid result and means there is no text.
    g_text = read_store(folder);
    g_open = true;
    return true;
}

void sys_clipboard_close() {
    if (!g_open) return;
    g_open = false;
    // The memory clipboard has no file to reload from, so its text must survive the close.
    if (g_memory) return;
    free(g_text);
    g_text = nullptr;
    if (g_lock_fd >= 0) {
        flock(g_lock_fd, LOCK_UN);
        close(g_lock_fd);
        g_lock_fd = -1;
    }
    g_folder.clear();
}

int sys_clipboard_format_count() {
    if (g_memory) return (g_text != nullptr ? 1 : 0) + (g_other ? 1 : 0);
    // While open, the loaded text answers. Asking for the lock through a second descriptor would
    // conflict with our own exclusive lock and fail after the full wait.
    if (g_open) return g_text != nullptr ? 1 : 0;
    std::string folder = find_folder();
    if (folder.empty()) return 0;
    // Under the lock: a text being replaced is never seen missing.
    int fd = open((folder + "/clipboard.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    // A shared lock lets several readers count at once but waits for a writer; if it cannot be
    // had, the count is 0.
    bool locked = take_lock(fd, LOCK_SH);
    struct stat st;
    int count = locked && lstat(store_file(folder).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
    close(fd);
    return count;
}

// The pointer is borrowed and holds only until the next set, empty or mode change, or, for the
// stored clipboard, the close.
const char* sys_clipboard_text() { return g_open ? g_text : nullptr; }

bool sys_clipboard_set_text(const char* text, size_t length) {
    if (!g_open || text == nullptr) return false;
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy == nullptr) return false;
    memcpy(copy, text, length);
    copy[length] = '\0';
    if (!g_memory && !write_store(g_folder, copy, length)) {
        free(copy);
        return false;
    }
    // The old text goes only after the new one is stored, so a failure keeps it, and text may even
    // point into it.
    free(g_text);
    g_text = copy;
    return true;
}

bool sys_clipboard_empty() {
    if (!g_open) return false;
    // A file that is already missing counts as emptied; any other error leaves the loaded text in
    // place.
    if (!g_memory && unlink(store_file(g_folder).c_str()) != 0 && errno != ENOENT) return false;
    free(g_text);
    g_text = nullptr;
    g_other = false;
    return true;
}
