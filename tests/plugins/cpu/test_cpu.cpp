// The topology worked out from CPUID leaves, over processors described by their leaves.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "plugins/cpu/cpu_topology.h"

namespace {

using leaf_key = std::pair<uint32_t, uint32_t>;
// fake_read receives just a leaf and a sub-leaf, so the processor being described reaches it
// through this map.
std::map<leaf_key, cpuid_regs> g_leaves;

// Leaves not listed read as zero, as on a processor that does not fill them in.
cpuid_regs fake_read(uint32_t leaf, uint32_t sub) {
    auto it = g_leaves.find({leaf, sub});
    return it == g_leaves.end() ? cpuid_regs{} : it->second;
}

// Vendor words as leaf 0 returns them in EBX. The rows leave the other vendor registers zero, so
// the topology code has to tell the makers apart by this word.
constexpr uint32_t kAmd = 0x68747541u, kIntel = 0x756e6547u;
constexpr uint32_t kHtt = 1u << 28;

// Each entry of leaves maps {leaf, sub-leaf} to the registers in the order EAX, EBX, ECX, EDX. The
// expected threads are per core, not the total.
struct processor {
    const char* what;
    std::map<leaf_key, cpuid_regs> leaves;
    uint32_t cores, threads;
};

TEST(CpuTopology, TableOfProcessors) {
    // In the first row, leaf 0xB gives 2 threads a core and 16 logical processors, so 16 / 2 = 8
    // cores. In the third, leaf 4 holds 3 in its top bits for 3 + 1 = 4 cores, and leaf 1 counts 8
    // logical, so 2 threads. The first AMD row has 15 + 1 = 16 logical and 1 + 1 = 2 threads,
    // hence 8 cores; the second stops at leaf 0x80000008, so its 14 + 1 = 15 are all cores.
    const processor table[] = {
        {"Intel with leaf 0xB, 8 cores of 2 threads",
         {{{0, 0}, {0x16, kIntel, 0, 0}}, {{1, 0}, {0, 16 << 16, 0, kHtt}},
          {{0xB, 0}, {1, 2, 0x100, 0}}, {{0xB, 1}, {4, 16, 0x201, 0}}, {{4, 0}, {(7u << 26) | 0x121, 0, 0, 0}}},
         8, 2},
        {"Intel with leaf 0xB, HTT flag set but one thread a core",
         {{{0, 0}, {0x16, kIntel, 0, 0}}, {{1, 0}, {0, 4 << 16, 0, kHtt}},
          {{0xB, 0}, {0, 1, 0x100, 0}}, {{0xB, 1}, {2, 4, 0x201, 0}}},
         4, 1},
        {"Intel before leaf 0xB: leaf 4 cores, leaf 1 logical count",
         {{{0, 0}, {0xA, kIntel, 0, 0}}, {{1, 0}, {0, 8 << 16, 0, kHtt}}, {{4, 0}, {(3u << 26) | 0x121, 0, 0, 0}}},
         4, 2},
        {"Intel single core with the HTT flag and a logical count of 1",
         {{{0, 0}, {0xA, kIntel, 0, 0}}, {{1, 0}, {0, 1 << 16, 0, kHtt}}, {{4, 0}, {0x121, 0, 0, 0}}},
         1, 1},
        {"AMD without leaf 0xB: 0x80000008 and 0x8000001E",
         {{{0, 0}, {0xD, kAmd, 0, 0}}, {{1, 0}, {0, 0, 0, kHtt}}, {{0x80000000u, 0}, {0x8000001Fu, 0, 0, 0}},
          {{0x80000001u, 0}, {0, 0, 1u << 22, 0}}, {{0x80000008u, 0}, {0, 0, 15, 0}},
          {{0x8000001Eu, 0}, {0, 1 << 8, 0, 0}}},
         8, 2},
        {"AMD with the HTT flag, one thread a core, no leaf 4 (the old answer was 2)",
         {{{0, 0}, {0xD, kAmd, 0, 0}}, {{1, 0}, {0, 15 << 16, 0, kHtt}}, {{0x80000000u, 0}, {0x80000008u, 0, 0, 0}},
          {{0x80000008u, 0}, {0, 0, 14, 0}}},
         15, 1},
        {"a processor that reports no topology at all", {{{0, 0}, {1, kIntel, 0, 0}}}, 1, 1},
    };
    for (const processor& p : table) {
        // The whole map is replaced, so no leaf of the previous row remains to be read.
        g_leaves = p.leaves;
        cpu_topology t = cpu_read_topology(fake_read);
        EXPECT_EQ(t.cores, p.cores) << p.what;
        EXPECT_EQ(t.threads_per_core, p.threads) << p.what;
    }
}

TEST(CpuTopology, ThisProcessorAnswersSomething) {
    // The real figures depend on the machine running the test, so just the lower bound of 1 is
    // checked.
    cpu_topology t = cpu_read_topology(cpuid_read);
    EXPECT_GE(t.cores, 1u);
    EXPECT_GE(t.threads_per_core, 1u);
}

}  // namespace
