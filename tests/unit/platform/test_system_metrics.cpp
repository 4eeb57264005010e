// Memory status, monitors and the network flag, and the system's random source.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/random_source.h"
#include "platform/system_info.h"
#include "platform/system_metrics.h"

namespace {

TEST(SystemMetrics, MemoryStatusAddsSwapAndTheAddressSpace) {
    sys_memory_status status;
    ASSERT_TRUE(sys_get_memory_status(&status));
    sys_memory memory;
    ASSERT_TRUE(sys_get_memory(&memory));
    EXPECT_EQ(status.total_physical, memory.total_physical);
    EXPECT_EQ(status.total_page, memory.total_physical + memory.total_swap);
    // Free memory changes between two calls, so available figures are compared only within one
    // record, while totals may be compared across both.
    EXPECT_LE(status.available_physical, status.total_physical);
    EXPECT_LE(status.available_page, status.total_page);
    EXPECT_EQ(status.total_virtual, 0x7FFFFFFFF000ull);
    EXPECT_LT(status.available_virtual, status.total_virtual);
    EXPECT_GT(status.available_virtual, status.total_virtual / 2);
}

TEST(SystemMetrics, AddressSpaceLimitCapsTheVirtualTotal) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // In a child: the limit cannot be raised again afterwards.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, since a failed check in it would not reach the
    // parent: 2 for the limit, 3 for the query, 1 for wrong figures. It leaves with _exit so that
    // it does not run the rest of the test program a second time.
    if (child == 0) {
        struct rlimit limit = {1ull << 32, 1ull << 32};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        sys_memory_status status;
        if (!sys_get_memory_status(&status)) _exit(3);
        _exit(status.total_virtual == (1ull << 32) && status.available_virtual < (1ull << 32) ? 0 : 1);
    }
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
    // Only a normal exit carries a code, so a child killed by a signal has to be ruled out first.
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 0);
}

TEST(SystemMetrics, StandInsReplaceTheMachineUntilRestored) {
    sys_memory_status figures{};
    figures.total_physical = 5;
    sys_memory_status_simulate(&figures, false);
    sys_memory_status status;
    ASSERT_TRUE(sys_get_memory_status(&status));
    EXPECT_EQ(status.total_physical, 5u);
    // No figures and true make the query fail; no figures and false, further down, bring the
    // machine back.
    sys_memory_status_simulate(nullptr, true);
    EXPECT_FALSE(sys_get_memory_status(&status));
    // The record held 5 before, so a failing query clears it instead of leaving old figures.
    EXPECT_EQ(status.total_physical, 0u);
    sys_memory_status_simulate(nullptr, false);
    ASSERT_TRUE(sys_get_memory_status(&status));
    EXPECT_GT(status.total_physical, 5u);

    int machine = sys_monitor_count();
    EXPECT_GE(machine, 0);
    sys_monitor_count_simulate(3);
    EXPECT_EQ(sys_monitor_count(), 3);
    sys_monitor_count_simulate(-1);
    EXPECT_EQ(sys_monitor_count(), machine);

    EXPECT_EQ(sys_is_networked(), sys_list_adapters(nullptr, 0) > 0);
    sys_network_simulate_missing(true);
    // The adapter list now gives -1, which is not above 0, so the flag turns false as well.
    EXPECT_FALSE(sys_is_networked());
    sys_network_simulate_missing(false);
}

TEST(RandomSource, GivesFreshBytesOrFailsWhenToldTo) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        unsigned char bytes[16];
        ASSERT_TRUE(sys_random_bytes(bytes, sizeof bytes));
        // The insert reports false for a value already in the set; with 16 random bytes a repeat
        // by chance is out of the question.
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<char*>(bytes), sizeof bytes)).second);
    }
    // A large request is filled whole.
    std::string big(1 << 20, '\0');
    ASSERT_TRUE(sys_random_bytes(big.data(), big.size()));
    // Looks at the last 64 bytes only: if filling stopped early, they would still be zero.
    EXPECT_NE(big.find_first_not_of('\0', big.size() - 64), std::string::npos);
    EXPECT_TRUE(sys_random_bytes(nullptr, 0));
    // A null buffer is accepted only together with a length of 0.
    EXPECT_FALSE(sys_random_bytes(nullptr, 4));
    sys_random_source_simulate_failure(true);
    unsigned char one;
    EXPECT_FALSE(sys_random_bytes(&one, 1));
    sys_random_source_simulate_failure(false);
    EXPECT_TRUE(sys_random_bytes(&one, 1));
}

}  // namespace
