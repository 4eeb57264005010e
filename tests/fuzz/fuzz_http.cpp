// The http answer reader (commands/http.h) on hostile server bytes. The first byte picks HEAD, the
// bare form and the packet size; the rest is what the server sends, in packets of that size, then
// the close. The kept text is never longer than what came, and the reader never reads past it.
#include <cstdlib>
#include <string>

#include "commands/http.h"
#include "lib/strings.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const char* wire = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    size_t packet = (pick >> 2) % 16 == 0 ? n + 1 : (pick >> 2) % 16;
    // A small limit now and then, so that the too-long paths run too.
    g_moxel_value_limit = (pick & 0x40) ? 64 : MOXEL_MAX_VALUE;
    moxelHttpAnswer answer((pick & 1) != 0, (pick & 2) != 0);
    int status = moxelHttpAnswer::MORE;
    size_t at = 0;
    while (status == moxelHttpAnswer::MORE && at < n) {
        size_t take = packet < n - at ? packet : n - at;
        status = answer.take(wire + at, take);
        at += take;
    }
    if (status == moxelHttpAnswer::MORE) status = answer.closed();
    fuzz_check(status >= moxelHttpAnswer::MORE && status <= moxelHttpAnswer::TOO_MANY_INTERIM);
    fuzz_check(answer.text().size() <= n);
    fuzz_check(status != moxelHttpAnswer::TOO_LONG || answer.too_long_size() > g_moxel_value_limit);
    if (status == moxelHttpAnswer::DONE || status == moxelHttpAnswer::MORE) fuzz_check(answer.text().size() <= g_moxel_value_limit);
    g_moxel_value_limit = MOXEL_MAX_VALUE;
    return 0;
}
