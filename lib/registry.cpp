// The file-backed registry store (see registry.h). A values file holds one line per value:
// the name and the data in hexadecimal and the type in decimal, "name type data".
#include "lib/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/filesystem.h"

namespace {

// Maps registry keys onto folders and keeps the values of each key in one text file. The public
// functions turn root and subkey into a folder with key_folder, where an empty result means a bad
// argument, and all but reg_key_exists then hold a store_lock while they work. Value functions
// load the whole file into a value_map; writers change the map and hand it to save. The exclusive
// lock has to span load and save, or a change made by another process in between would be lost.
const char* hive_name(uint32_t root) {
    switch (root) {
    case 0x80000000u: return "hkey_classes_root";
    case 0x80000001u: return "hkey_current_user";
    case 0x80000002u: return "hkey_local_machine";
    case 0x80000003u: return "hkey_users";
    case 0x80000005u: return "hkey_current_config";
    // Other numbers, 0x80000004 included, have no folder and make key_folder return "".
    default: return nullptr;
    }
}

// The folder of a key, "" for a bad root or path. Steps are split at "\" and "/".
std::string key_folder(uint32_t root, const char* subkey) {
    const char* hive = hive_name(root);
    if (!hive || !subkey || strlen(subkey) > 512) return "";
    std::string folder = reg_store_folder() + "/" + hive, step;
    for (const char* p = subkey;; p++) {
        // The terminator counts as a separator too, so the last step is handled before the loop
        // ends.
        if (!*p || *p == '\\' || *p == '/') {
            // Such a step would name the current or the parent folder instead of a key, so the
            // whole path is refused.
            if (step == "." || step == "..") return "";
            // Empty steps are dropped: "Software\App" and "software//app/" give the same folder,
            // and an empty subkey gives the root key's own folder.
            if (!step.empty()) folder += "/" + step;
            step.clear();
            if (!*p) break;
        } else {
            step += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        }
    }
    return folder;
}

std::string hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    // load splits lines at white space, so an empty name or empty data needs a visible mark to
    // remain a field.
    return out.empty() ? "-" : out;
}
// On failure *out may hold the bytes decoded so far; load then drops the line.
bool unhex(const std::string& h, std::string* out) {
    out->clear();
    if (h == "-") return true;
    if (h.size() % 2) return false;
    // Two hex digits each: strtol alone would take a sign or a blank as well.
    for (size_t i = 0; i < h.size(); i += 2) {
        if (!isxdigit(static_cast<unsigned char>(h[i])) || !isxdigit(static_cast<unsigned char>(h[i + 1]))) return false;
        char pair[3] = {h[i], h[i + 1], 0};
        *out += static_cast<char>(strtol(pair, nullptr, 16));
    }
    return true;
}

struct value {
    uint32_t type;
    std::string data;
};
// Values keyed by their lower-case name; each keeps the name as written.
using value_map = std::map<std::string, std::pair<std::string, value>>;

// Builds the lookup key of a value. The cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF.
std::string lower(const char* s) {
    std::string out;
    for (; *s; s++) out += static_cast<char>(tolower(static_cast<unsigned char>(*s)));
    return out;
}

bool load(const std::string& folder, value_map* values) {
    values->clear();
    std::ifstream in(folder + "/values");
    // A missing file is a key without values and counts as success. Other open failures return
    // false, so that a writer does not replace values it could not read.
    if (!in) return errno == ENOENT;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name_hex, data_hex, name;
        uint32_t type;
        // A line without three readable fields is skipped, and so is gone after the next save.
        if (!(fields >> name_hex >> type >> data_hex)) continue;
        value v{type, ""};
        // The map key is derived again from the stored name; of two lines whose names differ only
        // in case, the later wins.
        if (!unhex(name_hex, &name) || !unhex(data_hex, &v.data)) continue;
        (*values)[lower(name.c_str())] = {name, v};
    }
    return true;
}

bool save(const std::string& folder, const value_map& values) {
    // The temporary file is in the same folder because rename replaces a file atomically only
    // within one file system.
    std::string tmp = folder + "/.values.tmp";
    fs_temp_signals_held hold;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The order is hold, open, guard, release: hold is given up only once guard has the path of
    // the file just created.
    fs_temp_guard guard(tmp.c_str());
    hold.release();
    std::string text;
    // The name is written as spelled, not its lower-case key: "Path", type 1, data "C:" becomes
    // "50617468 1 433a".
    for (const auto& [key, entry] : values) text += hex(entry.first) + " " + std::to_string(entry.second.type) + " " + hex(entry.second.data) + "\n";
    // A short write counts as failure, and fsync comes before the rename so that "values" does not
    // come to name data not yet flushed.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    // close stands first in the condition so that it runs even after a failed write.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), (folder + "/values").c_str()) == 0;
    // After a failure the previous "values" file is still in place.
    if (!ok) unlink(tmp.c_str());
    return ok;
}

bool is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_dirs(const std::string& path) {
    std::string cur;
    for (size_t i = 0; i <= path.size(); i++) {
        // Each prefix is created in turn: "/a/b" makes "/a", then "/a/b". The test i > 0 skips the
        // leading slash, whose prefix would be empty.
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            cur = path.substr(0, i);
            // What stands there already must be a folder: a key's "values" file is not a key.
            if (mkdir(cur.c_str(), 0700) != 0 && (errno != EEXIST || !is_dir(cur))) return false;
        }
    }
    return true;
}

// The store-wide lock: shared for readers, exclusive for writers; released when it goes.
struct store_lock {
    int fd = -1;
    explicit store_lock(bool exclusive) {
        std::string root = reg_store_folder();
        // Only writers create the store. If it does not exist, a reader's open fails, fd stays -1
        // and the reader goes on without a lock.
        if (exclusive) make_dirs(root);
        fd = open((root + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Waits until conflicting holders are done.
        if (fd >= 0) flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    }
    ~store_lock() {
        // Closing the descriptor also drops the flock, as nothing else here duplicates it.
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::string reg_store_folder() {
    const char* env = getenv("MOXEL_REGISTRY");
    if (env && *env) return env;
    const char* xdg = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, whereas MOXEL_REGISTRY is taken as given.
    if (xdg && *xdg == '/') return std::string(xdg) + "/moxel/registry";
    const char* home = getenv("HOME");
    // The password database is asked only when HOME is unset or empty; without a home folder there
    // either, /tmp is used.
    struct passwd* pw = (home && *home) ? nullptr : getpwuid(geteuid());
    std::string h = home && *home ? home : (pw && pw->pw_dir ? pw->pw_dir : "/tmp");
    return h + "/.config/moxel/registry";
}

int reg_create_key(uint32_t root, const char* subkey) {
    std::string folder = key_folder(root, subkey);
    if (folder.empty()) return 87;
    // Taken after the argument check, so a bad path does not create the store folder. Creating a
    // key that exists succeeds.
    store_lock lock(true);
    return make_dirs(folder) ? 0 : 1018;
}

// Takes no lock, so the answer can be outdated by the time the caller acts on it.
bool reg_key_exists(uint32_t root, const char* subkey) {
    std::string folder = key_folder(root, subkey);
    return !folder.empty() && is_dir(folder);
}

int reg_read_value(uint32_t root, const char* subkey, const char* name, uint32_t* type, std::string* data) {
    std::string folder = key_folder(root, subkey);
    if (folder.empty() || !name) return 87;
    store_lock lock(false);
    value_map values;
    // A values file that cannot be opened is reported as 2, just like a missing key.
    if (!is_dir(folder) || !load(folder, &values)) return 2;
    auto it = values.find(lower(name));
    if (it == values.end()) return 2;
    // Either output may be null when the caller does not want it, and both stay untouched on an
    // error.
    if (type) *type = it->second.second.type;
    if (data) *data = it->second.second.data;
    return 0;
}

int reg_write_value(uint32_t root, const char* subkey, const char* name, uint32_t type, const std::string& data) {
    std::string folder = key_folder(root, subkey);
    if (folder.empty() || !name) return 87;
    store_lock lock(true);
    value_map values;
    if (!make_dirs(folder) || !load(folder, &values)) return 1018;
    // Names match without regard to case, so writing "PATH" over "Path" replaces the spelling
    // along with type and data.
    values[lower(name)] = {name, value{type, data}};
    return save(folder, values) ? 0 : 1018;
}

int reg_delete_value(uint32_t root, const char* subkey, const char* name) {
    std::string folder = key_folder(root, subkey);
    if (folder.empty() || !name) return 87;
    store_lock lock(true);
    value_map values;
    // Returns before save when nothing was erased, leaving the file as it was.
    if (!is_dir(folder) || !load(folder, &values) || values.erase(lower(name)) == 0) return 2;
    return save(folder, values) ? 0 : 1018;
}

int reg_delete_key(uint32_t root, const char* subkey) {
    std::string folder = key_folder(root, subkey);
    // An empty subkey would resolve to the root key's own folder, so it is refused here, although
    // reg_create_key accepts it.
    if (folder.empty() || !subkey || !*subkey) return 87;
    store_lock lock(true);
    if (!is_dir(folder)) return 2;
    std::vector<std::string> subs;
    DIR* d = opendir(folder.c_str());
    if (!d) return 5;
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.' && is_dir(folder + "/" + e->d_name)) subs.push_back(e->d_name);
    closedir(d);
    if (!subs.empty()) return 5;
    // rmdir removes only empty folders, so both files the store may have put there go first.
    // Either may be missing, hence the unchecked results.
    unlink((folder + "/values").c_str());
    unlink((folder + "/.values.tmp").c_str());
    return rmdir(folder.c_str()) == 0 ? 0 : 5;
}

int reg_list_subkeys(uint32_t root, const char* subkey, std::vector<std::string>* names) {
    names->clear();
    std::string folder = key_folder(root, subkey);
    if (folder.empty()) return 87;
    store_lock lock(false);
    DIR* d = opendir(folder.c_str());
    if (!d) return 2;
    // Skips dot entries, and the is_dir test leaves out the "values" file. Names come in lower
    // case and in directory order, not sorted.
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.' && is_dir(folder + "/" + e->d_name)) names->push_back(e->d_name);
    closedir(d);
    return 0;
}

int reg_list_values(uint32_t root, const char* subkey, std::vector<std::string>* names) {
    names->clear();
    std::string folder = key_folder(root, subkey);
    if (folder.empty()) return 87;
    store_lock lock(false);
    value_map values;
    if (!is_dir(folder) || !load(folder, &values)) return 2;
    // Gives the names as written, ordered by their lower-case form.
    for (const auto& [key, entry] : values) names->push_back(entry.first);
    return 0;
}
