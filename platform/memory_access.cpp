// Raw memory reads through process_vm_readv, with /proc/self/maps when the call is not allowed.
#include "platform/memory_access.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The mapped ranges of /proc/self/maps that are readable: true when [address, address + n) lies
// inside them (adjacent readable mappings join).
bool maps_readable(uintptr_t address, size_t n) {
    FILE* f = fopen("/proc/self/maps", "r");
    if (f == nullptr) return false;
    uintptr_t want = address;
    uintptr_t end = address + n;
    char line[512];
    bool ok = false;
    while (!ok && fgets(line, sizeof line, f) != nullptr) {
        unsigned long long from = 0, to = 0;
        char perms[8] = {};
        if (sscanf(line, "%llx-%llx %7s", &from, &to, perms) != 3) continue;
        if (perms[0] != 'r') continue;
        if (from <= want && want < to) {
            want = static_cast<uintptr_t>(to);
            if (want >= end) ok = true;
        }
    }
    fclose(f);
    return ok;
}

}  // namespace

bool sys_read_memory(uintptr_t address, void* out, size_t n) {
    if (n == 0) return true;
    if (out == nullptr || address == 0 || address + n < address) return false;
    char* to = static_cast<char*>(out);
    size_t done = 0;
    while (done < n) {
        iovec local{to + done, n - done};
        iovec remote{reinterpret_cast<void*>(address + done), n - done};
        ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
            // The call is refused here (a sandbox): the map of the process says what may be read.
            if (!maps_readable(address + done, n - done)) return false;
            memcpy(to + done, reinterpret_cast<const void*>(address + done), n - done);
            return true;
        }
        return false;
    }
    return true;
}

bool sys_memory_readable(uintptr_t address, size_t n) {
    char scratch[4096];
    while (n > 0) {
        size_t piece = n < sizeof scratch ? n : sizeof scratch;
        if (!sys_read_memory(address, scratch, piece)) return false;
        address += piece;
        n -= piece;
    }
    return true;
}

size_t sys_page_size() {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<size_t>(n) : size_t{4096};
}
