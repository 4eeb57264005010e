/*
 * Compares system queries with what the same machine says through uname, getpwuid and geteuid, as
 * the figures differ between machines. Where there is no second source, only ranges and relations
 * are checked. Queries that fill a text buffer have to fail when it is too small. The simulated
 * loss of the network must be switched off again after use.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "platform/system_info.h"

namespace {

TEST(SystemInfo, VersionComesFromTheKernelRelease) {
    struct utsname u;
    ASSERT_EQ(0, uname(&u));
    sys_version v;
    ASSERT_TRUE(sys_get_version(&v));
    std::string prefix = std::to_string(v.major) + "." + std::to_string(v.minor);
    // Searching backwards from position 0 can match only at the start: release 6.1.0 must begin
    // with "6.1".
    EXPECT_EQ(0u, std::string(u.release).rfind(prefix, 0)) << u.release;
    EXPECT_FALSE(sys_get_version(nullptr));
}

TEST(SystemInfo, MemoryAndProcessFigures) {
    sys_memory m;
    ASSERT_TRUE(sys_get_memory(&m));
    EXPECT_GT(m.total_physical, 0u);
    EXPECT_LE(m.available_physical, m.total_physical);
    EXPECT_LE(m.load_percent, 100u);
    EXPECT_GT(sys_process_resident_bytes(getpid()), 0);
    EXPECT_EQ(-3, sys_process_resident_bytes(0));
    // This id lies above the highest one Linux hands out, so no such process can exist.
    EXPECT_EQ(-3, sys_process_resident_bytes(0x7FFFFFFF));
}

TEST(SystemInfo, AccountsAndNames) {
    char text[64];
    ASSERT_TRUE(sys_account_sid("root", text, sizeof text));
    EXPECT_STREQ("S-1-22-1-0", text);
    EXPECT_FALSE(sys_account_sid("no-such-account-xyz", text, sizeof text));
    EXPECT_FALSE(sys_account_sid("root", text, 4));  // never a cut identifier
    EXPECT_FALSE(sys_account_sid("", text, sizeof text));
    char host[256];
    ASSERT_TRUE(sys_host_name(host, sizeof host));
    EXPECT_FALSE(sys_host_name(host, 1));
    struct passwd* pw = getpwuid(geteuid());
    // A user id may have no account entry, for instance in a container; then there is no name to
    // compare.
    if (pw != nullptr) {
        char user[64];
        ASSERT_TRUE(sys_user_name(user, sizeof user));
        EXPECT_STREQ(pw->pw_name, user);
        // The size leaves no room for the closing zero: "root" needs five bytes and would get
        // four.
        EXPECT_FALSE(sys_user_name(user, strlen(pw->pw_name)));  // does not fit
    }
    EXPECT_EQ(geteuid() == 0, sys_is_elevated());
    if (geteuid() == 0) {
        EXPECT_TRUE(sys_is_admin_member());
    }
    char path[4096];
    ASSERT_TRUE(sys_program_path(path, sizeof path));
    EXPECT_EQ('/', path[0]);
}

TEST(SystemInfo, NetworkQueriesAndTheirAbsence) {
    // With no array and a size of 0 the call only counts.
    int count = sys_list_adapters(nullptr, 0);
    EXPECT_GE(count, 0);
    if (count > 0) {
        sys_adapter a[8];
        int got = sys_list_adapters(a, 8);
        ASSERT_GT(got, 0);
        EXPECT_NE(0u, a[0].index);
        EXPECT_NE(0, a[0].name[0]);
        EXPECT_NE(0, a[0].ip_address[0]);
    }
    sys_network_params p;
    EXPECT_TRUE(sys_get_network_params(&p));
    sys_network_simulate_missing(true);
    EXPECT_EQ(-1, sys_list_adapters(nullptr, 0));
    EXPECT_FALSE(sys_get_network_params(&p));
    sys_network_simulate_missing(false);
}

}  // namespace
