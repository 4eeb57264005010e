// POSIX figures for the system metrics and the memory status (see system_metrics.h).
#include "platform/system_metrics.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "platform/system_info.h"

namespace {

// The user address space of an x86-64 process with four-level page tables.
constexpr uint64_t kUserAddressSpace = 0x7FFFFFFFF000ull;

bool g_memory_simulated = false;
bool g_memory_fails = false;
sys_memory_status g_memory_figures;
int g_monitors_simulated = -1;

// The value in kB of a "Key:   N kB" line of a /proc file, in bytes; false when absent.
bool read_kb_field(const char* path, const char* key, uint64_t* bytes) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) return false;
    char line[256];
    size_t key_len = strlen(key);
    bool found = false;
    while (fgets(line, sizeof line, f) != nullptr) {
        // The colon test makes the key match whole: "VmS" would not match a "VmSize:" line. The
        // index stays within the string because key_len characters have just compared equal.
        if (strncmp(line, key, key_len) != 0 || line[key_len] != ':') continue;
        unsigned long long kb = 0;
        if (sscanf(line + key_len + 1, "%llu", &kb) == 1) {
            *bytes = static_cast<uint64_t>(kb) * 1024u;
            found = true;
        }
        break;
    }
    fclose(f);
    return found;
}

}  // namespace

bool sys_get_memory_status(sys_memory_status* out) {
    if (out == nullptr) return false;
    // Cleared before the query can fail, so the false returns below leave zeros in the caller's
    // structure.
    memset(out, 0, sizeof *out);
    if (g_memory_simulated) {
        if (g_memory_fails) return false;
        *out = g_memory_figures;
        return true;
    }
    sys_memory memory;
    if (!sys_get_memory(&memory)) return false;
    out->total_physical = memory.total_physical;
    out->available_physical = memory.available_physical;
    out->total_page = memory.total_physical + memory.total_swap;
    out->available_page = memory.available_physical + memory.available_swap;
    // The smaller of address space and soft limit counts: with a 4 GiB limit and 1 GiB mapped,
    // total_virtual is 4 GiB and available_virtual 3 GiB.
    uint64_t space = kUserAddressSpace;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<uint64_t>(limit.rlim_cur) < space)
        space = static_cast<uint64_t>(limit.rlim_cur);
    out->total_virtual = space;
    // Stays 0 when VmSize cannot be read, and then the whole space counts as available. The
    // comparison below keeps the unsigned subtraction from wrapping when more is mapped than the
    // limit allows.
    uint64_t mapped = 0;
    read_kb_field("/proc/self/status", "VmSize", &mapped);
    out->available_virtual = mapped < space ? space - mapped : 0;
    return true;
}

int sys_monitor_count() {
    if (g_monitors_simulated >= 0) return g_monitors_simulated;
    DIR* dir = opendir("/sys/class/drm");
    if (dir == nullptr) return 0;
    int count = 0;
    while (struct dirent* entry = readdir(dir)) {
        // Connectors are named card<N>-<connector>; the cards themselves have no status.
        if (strncmp(entry->d_name, "card", 4) != 0 || strchr(entry->d_name, '-') == nullptr) continue;
        char path[512];
        snprintf(path, sizeof path, "/sys/class/drm/%s/status", entry->d_name);
        FILE* f = fopen(path, "r");
        if (f == nullptr) continue;
        char status[32] = "";
        // Only the first nine characters are compared because fgets keeps the newline;
        // "disconnected" differs at its first character.
        if (fgets(status, sizeof status, f) != nullptr && strncmp(status, "connected", 9) == 0) ++count;
        fclose(f);
    }
    closedir(dir);
    return count;
}

// A failed query gives -1, which counts as no network, like an empty list.
bool sys_is_networked() { return sys_list_adapters(nullptr, 0) > 0; }

void sys_memory_status_simulate(const sys_memory_status* figures, bool fail) {
    g_memory_simulated = figures != nullptr || fail;
    g_memory_fails = fail;
    if (figures != nullptr) g_memory_figures = *figures;
}

void sys_monitor_count_simulate(int count) { g_monitors_simulated = count; }
