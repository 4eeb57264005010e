// The system's random source (see random_source.h).
#include "platform/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

// Fills buffers from getrandom, with /dev/urandom supplying whatever is still lacking when that
// call fails; while this flag is set, sys_random_bytes fails at once, even for zero bytes.
bool g_source_fails = false;

bool read_urandom(unsigned char* out, size_t n) {
    FILE* f = fopen("/dev/urandom", "rb");
    if (f == nullptr) return false;
    bool ok = fread(out, 1, n, f) == n;
    fclose(f);
    return ok;
}

}  // namespace

bool sys_random_bytes(void* out, size_t n) {
    if (g_source_fails || (out == nullptr && n > 0)) return false;
    unsigned char* bytes = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < n) {
        // getrandom may deliver fewer bytes than asked, so each pass requests only the rest,
        // behind what is already filled.
        ssize_t got = getrandom(bytes + done, n - done, 0);
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // A kernel without getrandom: the device gives the same stream.
        return read_urandom(bytes + done, n - done);
    }
    return true;
}

void sys_random_source_simulate_failure(bool fail) { g_source_fails = fail; }
