// The info command through a full interpreter: answers checked against the system's own tools
// where one computes the same thing, and the machine figures replaced by stand-ins where the
// answer depends on them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "commands/info.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/system.h"
#include "platform/random_source.h"
#include "platform/system_info.h"
#include "platform/system_metrics.h"
#include "platform/terminal.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// 8-4-4-4-12 upper-case hexadecimal digits, version 4, variant 8 to B.
bool is_version4_guid(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) {
            return false;
        }
    }
    return text[14] == '4' && strchr("89AB", text[19]) != nullptr;
}

// The first line a shell command writes, without its line end; "" when it fails.
std::string command_line_output(const char* command) {
    FILE* pipe = popen(command, "r");
    if (!pipe) return "";
    char line[512] = "";
    if (!fgets(line, sizeof line, pipe)) line[0] = 0;
    pclose(pipe);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class Info : public moxel_test::InterpFixture {
protected:
    char saved_script[sizeof g_script_name] = {};

    void SetUp() override {
        keep(g_verbose, 1);
        keep(g_autoexec, 0);
        keep_env("CLICOLOR_FORCE", nullptr);
        memcpy(saved_script, g_script_name, sizeof saved_script);
        InterpFixture::SetUp();
        set_standard_vars();
        console.start();
    }
    void TearDown() override {
        console.stop();
        InterpFixture::TearDown();
        memcpy(g_script_name, saved_script, sizeof saved_script);
        sys_memory_status_simulate(nullptr, false);
        sys_monitor_count_simulate(-1);
        sys_random_source_simulate_failure(false);
    }
};

TEST_F(Info, MemoryWordsPrintEveryFigureAtFullWidth) {
    sys_memory_status figures{};
    figures.total_physical = 0x3'0000'0000ull;  // 12 GiB: past 32 bits
    figures.available_physical = 0x1'0000'0000ull;
    figures.total_page = 0x5'0000'0000ull;
    figures.available_page = 123;
    figures.total_virtual = 0x7FFF'FFFF'F000ull;
    figures.available_virtual = 0x7FFF'0000'0000ull;
    sys_memory_status_simulate(&figures, false);
    const std::pair<const char*, const char*> cases[] = {
        {"memtotal", "12884901888"},          {"MemAvail", "4294967296"},
        {"memtotalpage", "21474836480"},      {"memavailpage", "123"},
        {"memtotalvirtual", "140737488351232"}, {"memavailvirtual", "140733193388032"},
        {"mempercentfree", "33.33"},          {"memfoo", "0"},
        {"mem", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(std::string("info ") + c.first), c.second) << c.first;
    // A query that fails gives 0 for every figure.
    sys_memory_status_simulate(nullptr, true);
    for (const auto& c : cases) EXPECT_EQ(answer(std::string("info ") + c.first), "0") << c.first;
}

TEST_F(Info, MemoryFiguresOfTheMachineAgreeWithProc) {
    unsigned long long kb = 0;
    FILE* f = fopen("/proc/meminfo", "r");
    ASSERT_NE(f, nullptr);
    char line[256];
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "MemTotal: %llu kB", &kb) == 1) break;
    fclose(f);
    EXPECT_EQ(answer("info memtotal"), std::to_string(kb * 1024));
    double percent = std::stod(answer("info mempercentfree"));
    EXPECT_GT(percent, 0.0);
    EXPECT_LE(percent, 100.0);
    EXPECT_GT(std::stoull(answer("info memtotalvirtual")), std::stoull(answer("info memavailvirtual")));
}

TEST_F(Info, MonitorsAndNetworkComeFromThePlatformCalls) {
    sys_monitor_count_simulate(2);
    EXPECT_EQ(answer("info monitorcount"), "2");
    sys_monitor_count_simulate(0);
    EXPECT_EQ(answer("info monitorcount"), "0");
    sys_network_simulate_missing(true);
    EXPECT_EQ(answer("info is_networked"), "0");
    sys_network_simulate_missing(false);
    EXPECT_EQ(answer("info is_networked"), sys_list_adapters(nullptr, 0) > 0 ? "1" : "0");
}

TEST_F(Info, GuidsAreVersionFourAndNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string guid = answer("info guid");
        EXPECT_TRUE(is_version4_guid(guid)) << guid;
        EXPECT_TRUE(seen.insert(guid).second) << guid;
    }
    // Without a random source there is no GUID: info answers the empty text, apply refuses.
    sys_random_source_simulate_failure(true);
    EXPECT_EQ(moxelNewGuid(), nullptr);
    EXPECT_EQ(answer("set r stale; info guid"), "");
    EXPECT_EQ(eval("apply {{x} {return $x}} 1"), MOXEL_ERROR);
}

TEST_F(Info, VersionTextAgreesWithTheSystem) {
    std::string release = command_line_output("python3 -c 'import platform; print(platform.release())'");
    std::string pretty =
        command_line_output("python3 -c \"import platform; print(platform.freedesktop_os_release()['PRETTY_NAME'])\"");
    if (release.empty() || pretty.empty()) GTEST_SKIP() << "python3 cannot tell the release";
    unsigned major = 0, minor = 0, patch = 0;
    sscanf(release.c_str(), "%u.%u.%u", &major, &minor, &patch);
    std::string version = std::to_string(major) + "." + std::to_string(minor);
    std::string bits = sizeof(void*) == 8 ? "64" : "32";
    EXPECT_EQ(answer("info winver"),
              "Windows " + pretty + " [" + version + "." + std::to_string(patch) + "] " + bits + " bit");
    EXPECT_EQ(answer("info winver -LIST"),
              "{Windows " + pretty + "} " + version + "." + std::to_string(patch) + " " + bits);
    EXPECT_EQ(answer("info winver -vernum"), version);
    EXPECT_EQ(answer("info winver -vernum -truever"), version);
    EXPECT_NE(answer("info").find("Windows:\tWindows " + pretty + " ["), std::string::npos);
}

TEST_F(Info, SummaryShowsTheProgramOnlyWhenExeNameIsSet) {
    std::string with = answer("info");
    EXPECT_EQ(with.rfind("Tcl Version\t1.27\r\n", 0), 0u) << with;
    EXPECT_NE(with.find("\r\nExecutable:\t"), std::string::npos);
    size_t commands = with.rfind("\r\nCommands:\t");
    ASSERT_NE(commands, std::string::npos) << with;
    std::string count = with.substr(commands + 12);
    ASSERT_GE(count.size(), 3u);
    EXPECT_EQ(count.substr(count.size() - 2), "\r\n");
    EXPECT_EQ(count.find_first_not_of("0123456789"), count.size() - 2) << with;
    moxelUnsetSystemVar(&interp, "exe_name");
    std::string without = answer("info");
    EXPECT_EQ(without.find("Executable:"), std::string::npos);
    EXPECT_EQ(answer("set r stale; info nameofexecutable"), "");
    EXPECT_EQ(answer("info executablename"), "");
}

TEST_F(Info, ScriptAndScriptPathAreEscaped) {
    moxel_test::ScratchDir scratch{"moxel-info"};
    std::string folder = scratch.file("a$b");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string script = folder + "/s.tcl";
    strcpy(g_script_name, script.c_str());
    std::string escaped_folder = scratch.path() + "/a\\$b";
    EXPECT_EQ(answer("info script"), escaped_folder + "/s.tcl");
    EXPECT_EQ(answer("info scriptpath"), escaped_folder);
    g_script_name[0] = 0;
    EXPECT_EQ(answer("info script"), "");
    EXPECT_EQ(answer("info scriptpath"), "{}");
}

TEST_F(Info, DiskAnswersAgreeWithDf) {
    std::string size = command_line_output("df -B1 --output=size / | tail -1 | tr -d ' '");
    if (size.empty()) GTEST_SKIP() << "df is not there";
    EXPECT_EQ(answer("info disksize C"), size);
    EXPECT_EQ(answer("info disksize c:"), size);
    EXPECT_EQ(answer("info disktype C"), "3");
    EXPECT_EQ(answer("info disktype Z"), "1");
    EXPECT_EQ(answer("info disks").substr(0, 1), "C");
}

TEST_F(Info, VariableNamesAreListElementsSortedWithoutCase) {
    ASSERT_EQ(eval("proc v {} { set {b c} 1; set B 2; set a 3; info vars }"), MOXEL_OK);
    EXPECT_EQ(answer("v"), "a B {b c}");
    ASSERT_EQ(eval("proc w {} { global pi; set x 1; info locals -const }"), MOXEL_OK);
    EXPECT_EQ(answer("w"), "pi");
}

TEST_F(Info, ForwardsGiveWhatTheCommandsGive) {
    // info passes its words on from the subcommand, whose word selects the item of hostname.
    const char* const cases[][2] = {
        {"username", "username"}, {"is_elevated", "is_elevated"}, {"hostname", "hostname"},
        {"adapter_count", "hostname"}, {"exists pi", "is_set"},
    };
    for (const auto& c : cases) {
        std::string words = c[0];
        moxelCmd* target = moxelGetCommand(&interp, c[1]);
        if (!target) {
            EXPECT_EQ(eval("info " + words), MOXEL_ERROR) << words;
            continue;
        }
        std::string word = words.substr(0, words.find(' '));
        std::string rest = words.size() > word.size() ? words.substr(word.size() + 1) : "";
        std::vector<char*> argv = {word.data()};
        if (!rest.empty()) argv.push_back(rest.data());
        argv.push_back(nullptr);
        int want_code = target->handler(&interp, static_cast<int>(argv.size()) - 1, argv.data(), target->privdata);
        std::string want = result();
        EXPECT_EQ(eval("info " + words), want_code) << words;
        EXPECT_EQ(result(), want) << words;
        // The subcommand in any letter case reaches the same item.
        for (char& ch : words) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        if (std::string(c[0]) != "exists pi") {
            EXPECT_EQ(eval("info " + words), want_code) << words;
            EXPECT_EQ(result(), want) << words;
        }
    }
}

}  // namespace
