// disks.cpp -- disk queries beside the drive table (network drives).
#include "platform/disks.h"

#include <cstdio>

#include "platform/filesystem.h"

namespace {

std::string g_mount_table;  // empty: /proc/mounts

// A field of the mount table with its octal escapes ("\040" for a blank) decoded.
std::string mount_field(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '7' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' && p[3] <= '7') {
            out += static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

bool disk_remote_name(char letter, std::string* out) {
    if (fs_drive_type(letter) != FS_DRIVE_REMOTE) return false;
    char root[FS_MAX_PATH + 1];
    if (!fs_drive_root(letter, root, sizeof root)) return false;
    FILE* f = fopen(g_mount_table.empty() ? "/proc/mounts" : g_mount_table.c_str(), "r");
    if (!f) return false;
    bool found = false;
    char line[4096];
    while (!found && fgets(line, sizeof line, f)) {
        char source[1024], dir[1024];
        if (sscanf(line, "%1023s %1023s", source, dir) != 2) continue;
        // The drive table keeps the first mount of a folder: so does this.
        if (mount_field(dir) == root) {
            found = true;
            if (out) *out = mount_field(source);
        }
    }
    fclose(f);
    return found;
}

void disk_use_mount_table(const char* file) {
    g_mount_table = file ? file : "";
    fs_reload_drives(file);
}
