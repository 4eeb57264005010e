// moxel_misc: fifteen small commands: address tests, MAC syntax, ROT13, volume facts, machine
// figures, uptime, and the desktop commands, which answer as on a machine without a desktop.
#include <dirent.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "lib/console.h"
#include "lib/registry.h"
#include "platform/filesystem.h"
#include "platform/system_metrics.h"
#include "plugins/framework/framework.h"
#include "plugins/misc/misc_rules.h"

MOXEL_PLUGIN_IDENTITY(110, "20191210", "Miscellaneous Tcl Routines", false);
// This list and the function list pair by position: the fourth entry, rot13, belongs to
// dorvoRot13. A new command needs its name at the same place in both, and moxel_export_count
// raised with them.
const char* moxel_command_list[] = {"cidr_match", "ip_match", "is_mac", "rot13", "properties",
                                    "wallpaper", "volume", "monitorcount", "is_mouse_present",
                                    "is_safe_mode", "is_networked", "uptime", "is_vhdboot",
                                    "ip_filter", "sysmetrics", nullptr};
// The spelling must match the exported functions below letter for letter. Unlike the command list,
// this one has no closing nullptr, so its length is known only from moxel_export_count.
const char* moxel_function_list[] = {"dorvoCIDRMatch", "dorvoIPMatch", "dorvoISMAC", "dorvoRot13",
                                     "dorvoShowFileProperties", "dorvoWallpaper", "dorvoVolume",
                                     "dorvoMonitorCount", "dorvoIsMousePresent", "dorvoIsSafeMode",
                                     "dorvoIsNetworked", "dorvoUptime", "dorvoVHDBoot", "dorvoIPFilter",
                                     "dorvoSystemMetrics"};
const int moxel_export_count = 15;

namespace {

// The numbering is that of the Windows GetSystemMetrics call, and a script passes the same numbers
// to sysmetrics: "sysmetrics 80" gives the monitor count.
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_MOUSEPRESENT = 19, SM_NETWORK = 63, SM_CLEANBOOT = 67,
              SM_CMONITORS = 80;

// Shared exit for a call with too few arguments. For cidr_match it prints "cidr_match : Syntax is:
// cidr_match arg", empties the result so that no earlier value remains, and returns 1 for the
// caller to pass on.
int syntax(moxelInterp* interp, char** argv) {
    ConsolePrintf("%s %s: Syntax is: %s arg\n", argv[0], "", argv[0]);
    moxel_set_result(interp, "");
    return 1;
}

// Puts a number into the result as decimal text and returns 0 for success, so a command can end
// with "return answer(...)".
int answer(moxelInterp* interp, long value) {
    moxel_set_result(interp, std::to_string(value).c_str());
    return 0;
}

// A mouse is an input device the kernel names mouseN.
bool mouse_present() {
    DIR* d = opendir("/sys/class/input");
    // Where the folder can't be opened, the answer is simply that there is no mouse.
    if (!d) return false;
    bool found = false;
    // The scan runs on after a hit, so closedir is reached on a single path. Only the first five
    // characters are compared, which lets mouse0 and mouse12 both count.
    while (struct dirent* e = readdir(d))
        if (strncmp(e->d_name, "mouse", 5) == 0) found = true;
    closedir(d);
    return found;
}

// The system-metrics stand-in: what Linux knows; a screen size is 0 without a desktop.
long system_metric(int index) {
    // An index without a case of its own answers 0 and raises no error, so a script can't tell an
    // unknown metric from one that is really 0.
    switch (index) {
        case SM_CMONITORS: return sys_monitor_count();
        case SM_MOUSEPRESENT: return mouse_present() ? 1 : 0;
        case SM_NETWORK: return sys_is_networked() ? 1 : 0;
        case SM_CLEANBOOT: return 0;
        case SM_CXSCREEN:
        case SM_CYSCREEN:
        default: return 0;
    }
}

// The folder a drive word names: a letter through the drive table, else a path as it stands.
std::string volume_root(const char* arg) {
    while (*arg == ' ' || *arg == '\t') arg++;
    // An empty string means "no folder" to dorvoVolume, which tests for it before it asks the
    // system anything.
    if (!*arg) return "";
    // Two leading backslashes pass as a path. A single one falls through to the letter test below
    // and is turned down there.
    if (arg[0] == '/' || (arg[0] == '\\' && arg[1] == '\\')) return arg;
    // Only the first character is looked at, so "c:", "C:\temp" and "cat" all ask for drive C. The
    // cast is needed because toupper is undefined for negative char values.
    int c = toupper(static_cast<unsigned char>(arg[0]));
    char root[4096];
    if (c < 'A' || c > 'Z' || !fs_drive_root(static_cast<char>(c), root, sizeof root)) return "";
    return root;
}

// The file-system type of the mount that holds the folder (the longest mount point above it).
std::string filesystem_of(const std::string& folder) {
    char real[4096];
    // Links are resolved first, because a linked folder may lie on another mount than its name
    // suggests. If realpath fails, the name is compared as given.
    std::string path = realpath(folder.c_str(), real) ? real : folder;
    std::ifstream in("/proc/mounts");
    std::string line, best_type;
    size_t best = 0;
    while (std::getline(in, line)) {
        char src[512], dir[512], type[64];
        // The widths are one less than the buffers, leaving room for the closing null. Lines with
        // fewer than three fields are skipped.
        if (sscanf(line.c_str(), "%511s %511s %63s", src, dir, type) != 3) continue;
        std::string d = dir;
        // A plain prefix test isn't enough: the mount /data is a prefix of /database but doesn't
        // hold it, so the next character must be a slash. The root needs its own test, since in
        // /home the character after "/" is "h".
        bool above = path == d || d == "/" ||
                     (path.compare(0, d.size(), d) == 0 && path.size() > d.size() && path[d.size()] == '/');
        // For /home/x the mount /home (length 5) beats "/" (length 1). On equal lengths the later
        // line wins, which suits a mount laid over an earlier one at the same point.
        if (above && d.size() >= best) {
            best = d.size();
            best_type = type;
        }
    }
    return best_type;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCIDRMatch(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        // argc counts the command's own name, so 3 means two arguments. Further arguments are
        // ignored.
        if (argc < 3) return syntax(interp, argv);
        return answer(interp, misc_match_cidr(argv[1], argv[2]) ? 1 : 0);
    });
}

MOXEL_PLUGIN_EXPORT int dorvoIPMatch(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 3) return syntax(interp, argv);
        return answer(interp, misc_ip_match(argv[1], argv[2]) ? 1 : 0);
    });
}

MOXEL_PLUGIN_EXPORT int dorvoIPFilter(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 3) return syntax(interp, argv);
        // The first argument may hold several patterns separated by blanks, and one that matches
        // is enough.
        return answer(interp, misc_ip_filter(argv[1], argv[2]) ? 1 : 0);
    });
}

MOXEL_PLUGIN_EXPORT int dorvoISMAC(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        // The flag is recognised only straight after the address. Any other word there is ignored,
        // and the plain form of twelve hex digits is tested.
        bool formatted = argc > 2 && strcmp(argv[2], "-f") == 0;
        return answer(interp, (formatted ? misc_is_formatted_mac(argv[1]) : misc_is_plain_mac(argv[1])) ? 1 : 0);
    });
}

MOXEL_PLUGIN_EXPORT int dorvoRot13(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        moxel_set_result(interp, misc_rot13(argv[1]).c_str());
        return 0;
    });
}

// No shell with a properties sheet here: the sheet is never opened.
MOXEL_PLUGIN_EXPORT int dorvoShowFileProperties(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        return answer(interp, 0);
    });
}

// The stored "Wallpaper" value is read from the registry store; no desktop takes a new one.
MOXEL_PLUGIN_EXPORT int dorvoWallpaper(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        if (strcmp(argv[1], "get") == 0) {
            uint32_t type = 0;
            std::string data;
            // A failed read and a value that isn't text end the same way: an empty result with
            // status 0. The type is examined only after a successful read.
            if (reg_read_value(REG_ROOT_CURRENT_USER, "Control Panel\\desktop", "Wallpaper", &type, &data) != 0 ||
                (type != REG_TYPE_SZ && type != REG_TYPE_EXPAND_SZ))
                data.clear();
            moxel_set_result(interp, data.c_str());
            return 0;
        }
        // "set" without a file name doesn't stop here but goes on to the "Bad command" message.
        if (strcmp(argv[1], "set") == 0 && argc > 2) return answer(interp, 0);
        ConsolePrintf("%s %s: Bad command\r\n", argv[0], argv[1]);
        return 1;
    });
}

MOXEL_PLUGIN_EXPORT int dorvoVolume(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 3) return syntax(interp, argv);
        // Resolved once for both subcommands. An empty root leads to serial 0 or to an empty
        // file-system name.
        std::string root = volume_root(argv[2]);
        if (strcmp(argv[1], "serial") == 0) {
            struct statvfs v;
            uint32_t serial = 0;
            // The cast keeps the low 32 bits of the file-system id. If statvfs fails, the serial
            // stays 0.
            if (!root.empty() && statvfs(root.c_str(), &v) == 0) serial = static_cast<uint32_t>(v.f_fsid);
            char text[16];
            // Upper-case hex without prefix or padding: 0x1a2b becomes "1A2B" and 0 becomes "0".
            // Eight digits are the most that 32 bits need.
            snprintf(text, sizeof text, "%X", serial);
            moxel_set_result(interp, text);
            return 0;
        }
        if (strcmp(argv[1], "filesystem") == 0) {
            // The temporary string lives until the end of the whole statement, so its c_str()
            // stays valid during the call.
            moxel_set_result(interp, root.empty() ? "" : filesystem_of(root).c_str());
            return 0;
        }
        return 1;
    });
}

MOXEL_PLUGIN_EXPORT int dorvoMonitorCount(moxelInterp* interp, int argc, char** argv, void*) {
    // The count is passed on as it is, not cut down to 0 or 1 as in the yes-or-no commands.
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { return answer(interp, system_metric(SM_CMONITORS)); });
}

MOXEL_PLUGIN_EXPORT int dorvoIsMousePresent(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__,
                         [&]() -> int { return answer(interp, system_metric(SM_MOUSEPRESENT) ? 1 : 0); });
}

MOXEL_PLUGIN_EXPORT int dorvoIsSafeMode(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__,
                         [&]() -> int { return answer(interp, system_metric(SM_CLEANBOOT) ? 1 : 0); });
}

MOXEL_PLUGIN_EXPORT int dorvoIsNetworked(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__,
                         [&]() -> int { return answer(interp, system_metric(SM_NETWORK) & 1); });
}

MOXEL_PLUGIN_EXPORT int dorvoSystemMetrics(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        // atoi gives 0 for text that doesn't begin with a number, so "sysmetrics abc" is answered
        // as index 0. Only negative numbers reach the error branch.
        int index = atoi(argv[1]);
        if (index < 0) {
            ConsolePrintf("%s: Invalid argument %s\n", argv[0], argv[1]);
            moxel_set_result(interp, "");
            return 1;
        }
        return answer(interp, system_metric(index));
    });
}

// The time since boot (the Part's idle-plus-kernel sum is not that).
MOXEL_PLUGIN_EXPORT int dorvoUptime(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        struct timespec ts {};
        // CLOCK_BOOTTIME also counts time spent suspended, which CLOCK_MONOTONIC leaves out.
        // Fractions of a second are dropped, and a clock that can't be read gives 0.
        long seconds = clock_gettime(CLOCK_BOOTTIME, &ts) == 0 ? static_cast<long>(ts.tv_sec) : 0;
        return answer(interp, seconds < 1 ? 0 : seconds);
    });
}

MOXEL_PLUGIN_EXPORT int dorvoVHDBoot(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        ConsolePrintf("%s: IsNativeVhdBoot is supported only by Win8/2012 and higher\r\n", argv[0]);
        return 1;
    });
}
