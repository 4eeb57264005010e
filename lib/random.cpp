// random.cpp -- the run-time generator and the Mersenne Twister.
#include "lib/random.h"

#include <cstddef>
#include <ctime>

namespace {

// Produces pseudo-random integers and character strings from two independent generators whose
// states are file-level variables. One is a linear congruential generator with a single 32-bit
// word; the other keeps a 624-word table and a read index. rand_range and MTRnd map raw draws onto
// an inclusive range, and random_string builds on either of them through draw. The first starts
// from a fixed state and repeats its sequence unless seeded, while the second seeds itself from
// the clock at its first draw. Neither state is locked, so threads that share them must take
// turns.
uint32_t g_crt_state = 1;

constexpr int MT_N = 624;
constexpr int MT_M = 397;
constexpr uint32_t MT_MATRIX_A = 0x9908b0dfU;
constexpr uint32_t MT_UPPER_MASK = 0x80000000U;
constexpr uint32_t MT_LOWER_MASK = 0x7fffffffU;

uint32_t g_mt[MT_N];
// An index of MT_N or more means the table is used up and mt_genrand must twist before reading.
// Seeding itself is decided by g_mt_seeded, not by this value.
int g_mt_index = MT_N + 1;
int g_mt_seeded = 0;

// Milliseconds of a monotonic clock, wrapping at 32 bits like a tick count.
uint32_t tick_count() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened to 64 bits before multiplying, so only the final cast wraps: 5 s and 250000000 ns
    // give 5250.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

struct utc_now {
    uint32_t minute, second, millisecond;
};

utc_now utc_clock() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    time_t secs = ts.tv_sec;
    gmtime_r(&secs, &tm);
    return {static_cast<uint32_t>(tm.tm_min), static_cast<uint32_t>(tm.tm_sec),
            static_cast<uint32_t>(ts.tv_nsec / 1000000)};
}

// Rewrites the table in place, in ascending order. The order matters because words from index 227
// on are mixed with words this same pass has already renewed.
void mt_twist() {
    static const uint32_t mag01[2] = {0u, MT_MATRIX_A};
    int k = 0;
    uint32_t y;
    for (; k < MT_N - MT_M; k++) {
        // Joins the top bit of one word to the low 31 bits of the next; the lowest bit of the
        // result then selects whether MT_MATRIX_A is mixed in.
        y = (g_mt[k] & MT_UPPER_MASK) | (g_mt[k + 1] & MT_LOWER_MASK);
        g_mt[k] = g_mt[k + MT_M] ^ (y >> 1) ^ mag01[y & 1u];
    }
    for (; k < MT_N - 1; k++) {
        y = (g_mt[k] & MT_UPPER_MASK) | (g_mt[k + 1] & MT_LOWER_MASK);
        // The offset is -227, so k = 227 reads g_mt[0], which the first loop has already replaced.
        g_mt[k] = g_mt[k + (MT_M - MT_N)] ^ (y >> 1) ^ mag01[y & 1u];
    }
    // The last word has no successor and wraps round to the already renewed g_mt[0].
    y = (g_mt[MT_N - 1] & MT_UPPER_MASK) | (g_mt[0] & MT_LOWER_MASK);
    g_mt[MT_N - 1] = g_mt[MT_M - 1] ^ (y >> 1) ^ mag01[y & 1u];
    g_mt_index = 0;
}

// One character draw in [low, high] from the chosen generator.
int draw(int use_mt, int32_t low, int32_t high) {
    return use_mt ? MTRnd(low, high) : rand_range(low, high);
}

}  // namespace

void crt_srand(uint32_t seed) { g_crt_state = seed; }

int crt_rand() {
    g_crt_state = g_crt_state * 214013u + 2531011u;
    // The low 16 bits of such a generator repeat with short periods, so higher bits are returned.
    // From state 1 the new state is 2745024 and the result 41.
    return static_cast<int>((g_crt_state >> 16) & 0x7FFFu);
}

void seed_rand(uint32_t seed) {
    if (seed == 0) seed = tick_count() * utc_clock().millisecond;
    crt_srand(seed);
}

int32_t rand_range(int32_t low, int32_t high) {
    // Returns without a draw, so the generator's sequence does not advance.
    if (low == high) return low;
    if (low > high) swap_int(&low, &high);
    // 64-bit span: a range as wide as the whole int32 must not overflow.
    int64_t span = static_cast<int64_t>(high) - low + 1;
    // For 10..19 the span is 10, and a draw of 41 gives 41 % 10 + 10 = 11. As crt_rand stops at
    // 32767, a wider span yields only low to low + 32767.
    return static_cast<int32_t>(crt_rand() % span + low);
}

int32_t rand_mod(int32_t n) {
    int32_t r = crt_rand();
    // Avoids a division by zero; the draw has been consumed all the same.
    if (n == 0) return r;
    return r % n;  // r >= 0, so n = -1 or INT32_MIN cannot overflow
}

void mt_init_genrand(uint32_t seed) {
    g_mt[0] = seed;
    for (int i = 1; i < MT_N; i++) {
        g_mt[i] = 1812433253u * (g_mt[i - 1] ^ (g_mt[i - 1] >> 30)) + static_cast<uint32_t>(i);
    }
    // Marks the fresh words as used up, so the first draw twists them before reading.
    g_mt_index = MT_N;
    g_mt_seeded = 1;
}

int mt_is_seeded() { return g_mt_seeded; }

// Hands out the live table, not a copy. Change it after mt_init_genrand and before the next draw,
// while the index still forces a twist over the changed words.
uint32_t* mt_state_words() { return g_mt; }

void MTRandomise(uint32_t seed) {
    if (seed == 0) {
        utc_now now = utc_clock();
        // Adding 1 to each part keeps a zero minute, second or millisecond from making the product
        // 0.
        seed = (now.minute + 1) * (now.millisecond + 1) * (now.second + 1) * 60u;
    }
    mt_init_genrand(seed);
}

uint32_t mt_genrand() {
    // Must come before the index test, because seeding resets the index.
    if (!g_mt_seeded) MTRandomise(0);
    if (g_mt_index >= MT_N) mt_twist();
    uint32_t y = g_mt[g_mt_index++];
    // The tempering works on a copy; the table keeps the raw word, which the next twist needs.
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= (y >> 18);
    return y;
}

int32_t MTRnd(int32_t low, int32_t high) {
    if (low == high) return low;
    if (low > high) swap_int(&low, &high);
    uint32_t y = mt_genrand();
    // Unsigned arithmetic wraps instead of overflowing: INT32_MIN to INT32_MAX gives 0xFFFFFFFF +
    // 1 = 0.
    uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    // The full 32-bit range has no modulus: every word is already a value of it.
    if (span == 0) return static_cast<int32_t>(y);
    // The sum wraps back into the signed range: for -5..5 the span is 11, and y = 20 gives 9 - 5 =
    // 4.
    return static_cast<int32_t>(y % span + static_cast<uint32_t>(low));
}

char* random_string(char* output, int32_t length, int32_t char_class, int use_mt) {
    // The four punctuation marks appear three times, so each is drawn three times as often as a
    // letter or digit.
    static const char class14[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:#.-:#.-:#";
    // Leaves out l, B, O and Q.
    static const char class15[] = "abcdefghijkmnopqrstuvwxyzACDEFGHIJKLMNPRSTUVWXYZ0123456789";
    static const char class16[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char hex_upper[] = "0123456789ABCDEF";
    static const char hex_lower[] = "0123456789abcdef";

    if (!output) return nullptr;
    if (length < 1) {
        output[0] = '\0';
        return output;
    }
    for (int32_t i = 0; i < length; i++) {
        int c;
        switch (char_class) {
        case 0:
            c = draw(use_mt, 'A', 'Z');
            if (draw(use_mt, 0, 1)) c += 'a' - 'A';
            break;
        case 1: c = draw(use_mt, 'a', 'z'); break;
        case 2: c = draw(use_mt, 'A', 'Z'); break;
        case 3: c = draw(use_mt, '0', '9'); break;
        case 5: c = draw(use_mt, 0, 255); break;
        case 6: c = hex_upper[draw(use_mt, 0, 15)]; break;
        case 7: c = draw(use_mt, '0', '1'); break;
        case 8: {
            // Two separate draws: '1' survives only if both come out as 1, about one time in four.
            // Class 9 mirrors this for '0'.
            int first = draw(use_mt, '0', '1');
            c = draw(use_mt, 0, 1) ? first : '0';
            break;
        }
        case 9: {
            int first = draw(use_mt, '0', '1');
            c = draw(use_mt, 0, 1) ? first : '1';
            break;
        }
        case 10: c = hex_lower[draw(use_mt, 0, 15)]; break;
        case 11:
            do {
                c = draw(use_mt, 33, 126);
            } while (c == '`');
            break;
        case 12: {
            // Only a letter digit takes a second draw for its case, so the number of draws per
            // character varies.
            int d = draw(use_mt, 0, 15);
            c = hex_upper[d];
            if (d > 9 && draw(use_mt, 0, 1)) c = hex_lower[d];
            break;
        }
        case 13: c = draw(use_mt, '0', '7'); break;
        // sizeof counts the terminator, so size - 2 is the index of the last character.
        case 14: c = class14[draw(use_mt, 0, static_cast<int32_t>(sizeof class14) - 2)]; break;
        case 15: c = class15[draw(use_mt, 0, static_cast<int32_t>(sizeof class15) - 2)]; break;
        case 16: c = class16[draw(use_mt, 0, static_cast<int32_t>(sizeof class16) - 2)]; break;
        // Takes class 4 and every unlisted number. The kind is drawn first, so digits fill about a
        // third of the text although there are fewer of them than letters.
        default: {
            int kind = draw(use_mt, 0, 2);
            if (kind == 2) c = draw(use_mt, '0', '9');
            else if (kind == 0) c = draw(use_mt, 'A', 'Z');
            else c = draw(use_mt, 'a', 'z');
            break;
        }
        }
        output[i] = static_cast<char>(c);
    }
    output[length] = '\0';
    return output;
}
