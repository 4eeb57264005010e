// Random numbers and random strings: the Mersenne Twister shared by the whole library and the
// run-time generator (the Windows LCG) of this library's own state.
#include <cstdlib>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/random.h"
#include "platform/random_source.h"

namespace hubrix {

namespace {

bool g_crt_seeded = false;

int32_t string_class(int32_t char_class) {
    int16_t c = low16(char_class);
    return c < 0 || c > 17 ? 0 : c;
}

BSTR random_bstr(int32_t length, int32_t char_class, int use_mt) {
    if (length <= 0) return nullptr;
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (!buffer) return nullptr;
    random_string(buffer, length, string_class(char_class), use_mt);
    BSTR result = SysAllocStringByteLen(buffer, static_cast<uint32_t>(length));  // NUL bytes kept
    free(buffer);
    return result;
}

}  // namespace

void MTRandomise(int32_t seed) { ::MTRandomise(static_cast<uint32_t>(seed)); }

int32_t MTRnd(int32_t low, int32_t high) { return ::MTRnd(low, high); }

double MTRndDouble(double low, double high) {
    // An untouched generator starts from its documented seed, never from the clock.
    if (!mt_is_seeded()) mt_init_genrand(5489);
    double r = static_cast<double>(mt_genrand()) / 4294967295.0;
    return low + r * (high - low);
}

int16_t Maybe(void) { return ::MTRnd(0, 1) == 1 ? VB_TRUE : VB_FALSE; }

void Randomise(int32_t seed) {
    seed_rand(static_cast<uint16_t>(seed));
    g_crt_seeded = true;
}

int32_t Random(int32_t low, int32_t high) { return rand_range(low, high); }

BSTR RandomStr(int32_t length, int32_t char_class) {
    if (length <= 0) return nullptr;
    // Unless the caller seeded it, each process draws from its own unguessable start.
    if (!g_crt_seeded) {
        uint32_t seed = 0;
        if (!sys_random_bytes(&seed, sizeof seed)) seed_rand(0);
        else crt_srand(seed);
        g_crt_seeded = true;
    }
    return random_bstr(length, char_class, 0);
}

BSTR MTRandomStr(int32_t length, int32_t char_class) { return random_bstr(length, char_class, 1); }

}  // namespace hubrix
