/*
 * Runs the system layer against the real host and compares its answers with what libc says there:
 * uname for the version, strerror for error texts, geteuid for elevation, gethostname for the
 * network. Strings that the calls hand over as heap blocks are freed by the tests, while the
 * network records go back through their own free functions. The clipboard and network tests switch
 * process-wide state, so their fixtures put it back after each test. The error tests set errno
 * just before the call that reads it, since calls in between may change it.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "lib/system.h"
#include "platform/clipboard.h"
#include "platform/system_info.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

// The lookup wants the whole text to match: "6.10" begins with "6.1" but is still unknown. Null
// gets the same fallback text as an unlisted version.
TEST(SystemVersion, NamesOfTheWindowsTable) {
    EXPECT_STREQ("7/Server 2008R2", windows_version_name_of("6.1"));
    EXPECT_STREQ("98", windows_version_name_of("4.1"));
    EXPECT_STREQ("2003/XP64", windows_version_name_of("5.2"));
    EXPECT_STREQ("Unknown Version", windows_version_name_of("10.0"));
    EXPECT_STREQ("Unknown Version", windows_version_name_of("6.10"));
    EXPECT_STREQ("Unknown Version", windows_version_name_of(nullptr));
}

TEST(SystemVersion, VersionTextsFollowTheKernel) {
    struct utsname u;
    ASSERT_EQ(0, uname(&u));
    // Starting from 9 makes an output that was never written show up as a mismatch below, unless
    // the kernel's own number is 9.
    uint32_t major = 9, minor = 9, build = 9;
    ASSERT_EQ(1, GetWindowsVersion(&major, &minor, &build));
    EXPECT_EQ(major, WindowsVersionMajor());
    EXPECT_EQ(minor, WindowsVersionMinor());
    EXPECT_EQ(build, WindowsBuildNumber());
    EXPECT_EQ(1, GetWindowsVersion(nullptr, nullptr, nullptr));  // no output wanted: no crash
    char expected[16];
    // Below major 5 the minor number is padded to two digits, so 4 and 1 give "4.01"; from 5 on it
    // is plain, so 6 and 8 give "6.8".
    if (major < 5)
        snprintf(expected, sizeof expected, "%1.1u.%2.2u", major, minor);
    else
        snprintf(expected, sizeof expected, "%u.%u", major, minor);
    // The version text holds at most five characters: "10.123" becomes "10.12". A shorter text
    // already ends earlier, so this write does not change it.
    expected[5] = 0;
    EXPECT_STREQ(expected, WindowsVersionText());
    // This variant returns a block that the caller frees, with the same text that
    // WindowsVersionText gives without a transfer of ownership.
    char* v = WindowsVersion();
    ASSERT_NE(nullptr, v);
    EXPECT_STREQ(expected, v);
    free(v);
    EXPECT_NE(nullptr, WindowsVersionName());
    EXPECT_STRNE("", WindowsVersionName());
    if (major >= 5) {
        EXPECT_STREQ("", WindowsSubVersionText());
    }
}

TEST(SystemErrors, GetErrorText) {
    char* t = GetErrorText(2);
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ(strerror(ENOENT), t);
    free(t);
    // This code has a fixed text that does not come from strerror; a code with no text at all, as
    // 99999 below, gives null.
    t = GetErrorText(12003);
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("Internet extended error", t);
    free(t);
    EXPECT_EQ(nullptr, GetErrorText(99999));
    // Code 0 makes the call look at errno, so it has to be set right before.
    errno = EACCES;
    t = GetErrorText(0);  // the last error
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ(strerror(EACCES), t);
    free(t);
}

TEST(SystemErrors, ShowLastErrorPrintsOrShowsABox) {
    {
        // The inner block ends this capture before the next one starts: the destructor puts the
        // stream back on descriptor 1. With flag 0 the line goes to standard output and the title
        // "open" does not appear in it.
        capture::pipe_stream out;
        errno = ENOENT;
        ShowLastError("open", 0);
        EXPECT_EQ(std::string("GetLastError(2) [") + strerror(ENOENT) + "]\n", out.text());
    }
    capture::pipe_stream err(TERM_STDERR);
    errno = EACCES;
    ShowLastError("SafeWriteFile: Console not open", 1);
    // With flag 1 the message goes to standard error with the title in it. The number is the
    // Windows code, not errno: EACCES is 13 on Linux but prints as 5, while ENOENT is 2 in both.
    EXPECT_EQ(std::string(strerror(EACCES)) + ": SafeWriteFile: Console not open: (GetLastError: 5)\n", err.text());
    std::string long_title(400, 't');
    // errno is not set again, so this relies on EACCES lasting through the first box and the
    // reading of the pipe.
    ShowLastError(long_title.c_str(), 1);
    std::string box = err.text();
    // The sum is the error text, ": ", the cut body and a line end. With "Permission denied" that
    // is 17 + 2 + 256 + 1 = 276. The title alone is longer than 256, so the "(GetLastError: 5)"
    // tail is lost.
    EXPECT_EQ(strlen(strerror(EACCES)) + 2 + 256 + 1, box.size());  // body cut to 256
}

TEST(SystemElevation, ParameterText) {
    char prog[] = "moxel", a[] = "a", empty[] = "", bc[] = "b c";
    char* argv[] = {prog, a, empty, bc};
    char out[64];
    // The program name in argv[0] and the empty argument are left out; each of the others is
    // quoted and followed by a blank, the last one too.
    build_elevation_parameters(4, argv, out, sizeof out);
    EXPECT_STREQ("\"a\" \"b c\" ", out);
    build_elevation_parameters(1, argv, out, sizeof out);
    EXPECT_STREQ("", out);
    build_elevation_parameters(4, nullptr, out, sizeof out);
    EXPECT_STREQ("", out);
    // Six bytes leave room for five characters and the terminator, so the cut falls right after
    // the opening quote of the second argument.
    build_elevation_parameters(4, argv, out, 6);
    EXPECT_STREQ("\"a\" \"", out);  // bounded
}

TEST(SystemElevation, ElevationFollowsTheEffectiveUser) {
    // True is -1 in these results, not 1, so callers must not compare with 1.
    EXPECT_EQ(geteuid() == 0 ? -1 : 0, IsElevated());
    if (geteuid() == 0) {
        EXPECT_EQ(-1, IsUserAdmin());
        EXPECT_EQ(1, RestartElevated(nullptr, 0, nullptr));  // already elevated: nothing starts
    } else {
        EXPECT_EQ(0, RestartElevated(nullptr, 0, nullptr));
    }
    char* sid = GetAccountSid("root");
    ASSERT_NE(nullptr, sid);
    // The last part of the text is the account's user id, 0 for root.
    EXPECT_STREQ("S-1-22-1-0", sid);
    free(sid);
    EXPECT_EQ(nullptr, GetAccountSid("no-such-account-xyz"));
    EXPECT_EQ(nullptr, GetAccountSid(nullptr));
}

// Keeps the clipboard in memory, so these tests neither read nor overwrite the store that the
// user's processes share. TearDown must switch back, because the setting outlives the fixture.
struct ClipboardTest : ::testing::Test {
    void SetUp() override { sys_clipboard_use_memory(true); }
    void TearDown() override { sys_clipboard_use_memory(false); }
    std::string text() {
        char* t = GetClipboardText();
        // The marker tells "no text" from an empty text; free accepts the null of the first case.
        std::string s = t ? t : "<none>";
        free(t);
        return s;
    }
};

TEST_F(ClipboardTest, CopyAppendAndClear) {
    EXPECT_EQ(-1, IsClipboardEmpty());
    EXPECT_EQ("<none>", text());
    // The last argument chooses between replacing (0) and appending (1). A result of -1 means the
    // text was set, 0 that it was not.
    EXPECT_EQ(-1, CopyTextToClipboard("abc", 0));
    EXPECT_EQ(-1, CopyTextToClipboard("def", 1));
    EXPECT_EQ("abcdef", text());
    EXPECT_EQ(-1, CopyTextToClipboard("xyz", 0));
    EXPECT_EQ("xyz", text());
    EXPECT_EQ(0, CopyTextToClipboard("", 1));  // nothing changes
    EXPECT_EQ(0, CopyTextToClipboard(nullptr, 0));
    EXPECT_EQ("xyz", text());
    EXPECT_EQ(0, IsClipboardEmpty());
    EXPECT_EQ(-1, ClearClipboard());
    EXPECT_EQ(-1, IsClipboardEmpty());
}

TEST_F(ClipboardTest, AppendOverAFormatThatIsNotText) {
    sys_clipboard_put_other_format();
    // Content of another format counts as "not empty" although it yields no text, so the two
    // checks can disagree.
    EXPECT_EQ(0, IsClipboardEmpty());
    EXPECT_EQ("<none>", text());
    EXPECT_EQ(-1, CopyTextToClipboard("def", 1));
    EXPECT_EQ("def", text());
    EXPECT_EQ(1, sys_clipboard_format_count());  // emptied before the text was set
}

TEST(SystemClipboard, WithoutAPlaceForTheStoreEverythingFails) {
    // No runtime folder, and a temporary folder that does not exist: the store has nowhere to live.
    std::string saved_runtime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    // The values are copied because a pointer from getenv may no longer hold once the environment
    // is changed.
    std::string saved_tmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    bool had_runtime = getenv("XDG_RUNTIME_DIR") != nullptr, had_tmp = getenv("TMPDIR") != nullptr;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", "/nonexistent-moxel-folder/x", 1);
    EXPECT_EQ(0, CopyTextToClipboard("abc", 0));
    EXPECT_EQ(nullptr, GetClipboardText());
    EXPECT_EQ(0, ClearClipboard());
    // A store that cannot be reached reads as empty, so this result alone does not prove that the
    // clipboard works.
    EXPECT_EQ(-1, IsClipboardEmpty());
    // No else is needed here, as the variable is already unset; TMPDIR was overwritten and has to
    // be removed again.
    if (had_runtime) setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
    if (had_tmp) setenv("TMPDIR", saved_tmp.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST(SystemServices, SoundMemoryAndEmulation) {
    EXPECT_EQ(0, PlayWAV("", 0, 1));
    EXPECT_EQ(0, PlayWAV(nullptr, 1, 0));
    EXPECT_EQ(0, PlayWAV("ding.wav", 0, 1));  // no such file
    EXPECT_EQ(0, StopWAV());
    EXPECT_GT(GetProcessMemoryUsed(getpid()), 0);
    // The number is far above the largest process id Linux gives out, so no process can have it.
    EXPECT_EQ(-3, GetProcessMemoryUsed(0x7FFFFFFF));
    EXPECT_EQ(0, IsWin64());
    // Nothing is checked for these two calls beyond that they return.
    DoEvents();
    PrintScreen();
}

TEST(SystemText, WideToAnsi) {
    struct wide_case {
        const char16_t* wide;
        int max;
        const char* ansi;
    };
    // A high surrogate without its partner cannot be encoded; it becomes U+FFFD, the bytes EF BF
    // BD, and the text after it is kept.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    const wide_case cases[] = {
        {u"abc", 0, "abc"},
        {u"caf\u00e9", 0, "caf\xC3\xA9"},
        {u"\U0001F600", 0, "\xF0\x9F\x98\x80"},
        {lone, 0, "a\xEF\xBF\xBD" "b"},
        {u"a\u00e9", 2, "a"},  // never half a character
        {u"a\u00e9", 3, "a\xC3\xA9"},
        {u"abcdef", 4, "abcd"},
        {u"", 0, ""},
    };
    for (const wide_case& c : cases) {
        char* out = wide_to_ansi(c.wide, c.max);
        ASSERT_NE(nullptr, out);
        EXPECT_STREQ(c.ansi, out);
        free(out);
    }
    EXPECT_EQ(nullptr, wide_to_ansi(nullptr, 0));
}

// TearDown ends the simulation and drops the binding, so the next test has to load the library
// afresh, whatever this one left behind.
struct NetworkTest : ::testing::Test {
    void TearDown() override {
        sys_network_simulate_missing(false);
        ReleaseIPHLPAPI();
    }
};

TEST_F(NetworkTest, ParametersComeFromTheHost) {
    network_params p;
    ASSERT_EQ(0, get_network_params(&p));
    char host[256];
    gethostname(host, sizeof host);
    ASSERT_NE(nullptr, p.host_name);
    EXPECT_STREQ(host, p.host_name);
    EXPECT_NE(nullptr, p.domain_name);
    // A second server is only reported along with a first; a host may well have neither.
    if (p.dns1 == nullptr) {
        EXPECT_EQ(nullptr, p.dns2);
    }
    free_network_params(&p);
    // Freeing also clears the pointers, so the record does not keep dangling ones.
    EXPECT_EQ(nullptr, p.host_name);
    EXPECT_EQ(nullptr, p.dns1);
    EXPECT_EQ(1, get_network_params(nullptr));
    free_network_params(nullptr);
}

TEST_F(NetworkTest, AdapterSelectionAndCount) {
    int count = get_adapter_count();
    adapter_info a;
    // On a host without adapters even a plain request for the first one gives 5, and the rest of
    // the test has nothing to look at.
    if (count == 0) {
        EXPECT_EQ(5, get_adapter_info(&a, 0, 1));
        return;
    }
    ASSERT_EQ(0, get_adapter_info(&a, 0, 0));  // select clear: only the count
    EXPECT_EQ(count, a.adapter_count);
    EXPECT_EQ(nullptr, a.adapter_name);
    free_adapter_info(&a);
    // Indexes start at 0, so `count` is the first one past the end. It is not an error: the call
    // succeeds, fills in the count and leaves the texts null.
    ASSERT_EQ(0, get_adapter_info(&a, count, 1));  // past the end: the same
    EXPECT_EQ(count, a.adapter_count);
    EXPECT_EQ(nullptr, a.ip_address);
    free_adapter_info(&a);
    ASSERT_EQ(0, get_adapter_info(&a, 0, 1));
    ASSERT_NE(nullptr, a.adapter_name);
    ASSERT_NE(nullptr, a.ip_address);
    ASSERT_NE(nullptr, a.gateway);
    // An adapter may have no hardware address. Six bytes make 12 hex digits, and five dashes
    // between the pairs bring the second form to 17.
    if (a.mac != nullptr) {
        EXPECT_EQ(12u, strlen(a.mac));
        EXPECT_EQ(17u, strlen(a.dashed_mac));
        EXPECT_EQ(std::string(a.mac, 2), std::string(a.dashed_mac, 2));
        EXPECT_EQ('-', a.dashed_mac[2]);
    }
    free_adapter_info(&a);
    EXPECT_EQ(nullptr, a.adapter_name);
    EXPECT_EQ(0, a.adapter_count);
    EXPECT_EQ(1, get_adapter_info(nullptr, 0, 1));
}

TEST_F(NetworkTest, MissingHelperLibraryBindsNothing) {
    // Starts unbound, so that the calls below have to try to load the library.
    ReleaseIPHLPAPI();
    sys_network_simulate_missing(true);
    network_params p;
    adapter_info a;
    EXPECT_EQ(2, get_network_params(&p));
    EXPECT_EQ(2, get_adapter_info(&a, 0, 1));
    // The count has no error code of its own: a missing library looks like a host without
    // adapters.
    EXPECT_EQ(0, get_adapter_count());
    EXPECT_EQ(2, LoadIPHLPAPI());
    sys_network_simulate_missing(false);
    // 0 means this call made the binding, 1 that it already existed. A 1 here would show that a
    // failed attempt above had left something bound.
    EXPECT_EQ(0, LoadIPHLPAPI());  // nothing stayed bound
    EXPECT_EQ(1, LoadIPHLPAPI());
}

}  // namespace
