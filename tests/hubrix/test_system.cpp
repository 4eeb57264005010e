// System exports: the registry store in a throw-away folder, the event log against a Unix-socket
// listener of the test's own, shortcuts in a scratch folder, and the neutral window answers.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "hubrix/system_internal.h"
#include "hubrix_helpers.h"
#include "lib/registry.h"
#include "scratch.h"

using namespace hubrix_test;

// GoogleTest builds a new fixture object for each test, so each one gets its own scratch folder
// and starts with an empty registry store. Teardown undoes the setup in reverse order.
class System : public LeakFree {
protected:
    Scratch s;
    void SetUp() override {
        LeakFree::SetUp();
        setenv("MOXEL_REGISTRY", s.path("registry").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("MOXEL_REGISTRY");
        LeakFree::TearDown();
    }
};

constexpr intptr_t HKCU = HUBRIX_HKEY_CURRENT_USER;

TEST_F(System, RegistryValues) {
    uint32_t v = 77;
    EXPECT_EQ(ReadDWORDFromRegistry(HKCU, "Software\\Test", "n", &v), 0);
    EXPECT_FALSE(reg_key_exists(REG_ROOT_CURRENT_USER, "Software\\Test")) << "reading never creates a key";
    EXPECT_EQ(ReadStringFromRegistry(HKCU, "Software\\Test", "s"), nullptr);
    EXPECT_FALSE(reg_key_exists(REG_ROOT_CURRENT_USER, "Software"));
    // The value has its top bit set, so a detour through a signed type that changed it would show.
    EXPECT_EQ(WriteDWORDToRegistry(HKCU, "Software\\Test", "n", 0xDEADBEEF), 1);
    // Key and value names ignore case, and a forward slash separates keys as a backslash does.
    EXPECT_EQ(ReadDWORDFromRegistry(HKCU, "software/TEST", "N", &v), 1);
    EXPECT_EQ(v, 0xDEADBEEFu);
    // An empty value, an empty key path and a path with a .. step are each refused with 0.
    EXPECT_EQ(WriteStringToRegistry(HKCU, "Software\\Test", "s", ""), 0);
    EXPECT_EQ(WriteStringToRegistry(HKCU, "", "s", "x"), 0);
    EXPECT_EQ(WriteStringToRegistry(HKCU, "Software\\..\\x", "s", "x"), 0);
    // A string of exactly 4096 bytes, and a longer one, come back whole.
    for (size_t n : {4096u, 5000u}) {
        std::string text(n, 'r');
        // The different last byte reveals a read that returns the right length but loses or
        // repeats the end.
        text[n - 1] = 'E';
        EXPECT_EQ(WriteStringToRegistry(HKCU, "Software\\Test", "s", text.c_str()), 1);
        EXPECT_EQ(take(ReadStringFromRegistry(HKCU, "Software\\Test", "s")), text);
    }
    // A DWORD read of a longer value is refused, not cut.
    EXPECT_EQ(ReadDWORDFromRegistry(HKCU, "Software\\Test", "s", &v), 0);
    EXPECT_EQ(WriteDWORDToRegistry(0x12345, "Software\\Test", "n", 1), 0) << "unknown root";
}

TEST_F(System, EventSourcesAndWallpaper) {
    EXPECT_EQ(IsEventSource("HubrixTest"), VB_FALSE);
    EXPECT_EQ(AddEventSource("HubrixTest", 0), VB_TRUE);
    EXPECT_EQ(IsEventSource("hubrixtest"), VB_TRUE);
    std::vector<std::string> names;
    // The store is read directly here, past the exports, to see exactly which values
    // AddEventSource wrote.
    reg_list_values(REG_ROOT_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\HubrixTest", &names);
    EXPECT_EQ(names, (std::vector<std::string>{"EventMessageFile", "TypesSupported"}));
    EXPECT_EQ(RemoveEventSource("HubrixTest"), VB_TRUE);
    EXPECT_EQ(IsEventSource("HubrixTest"), VB_FALSE);
    // The first removal took the key away, so a second one has nothing to remove and says so.
    EXPECT_EQ(RemoveEventSource("HubrixTest"), VB_FALSE);
    EXPECT_EQ(AddEventSource(std::string(250, 'x').c_str(), 0), VB_FALSE);
    struct {
        int32_t flags, style;
    } styles[] = {{2, 10}, {8, 10}, {4, 4}, {0, 1}};
    // This has to run before the loop, since it checks the answer while no style has been stored.
    EXPECT_EQ(GetWallpaperStyle(), 0);
    // The style read back is derived from the flags, not equal to them: 2 and 8 both give 10, and
    // 0 gives 1, which differs from the 0 of an unset style.
    for (auto& c : styles) {
        EXPECT_EQ(SetWallpaper("/x/p.bmp", c.flags), 1);
        EXPECT_EQ(GetWallpaperStyle(), c.style) << c.flags;
    }
    EXPECT_EQ(take(GetWallpaper()), "/x/p.bmp");
}

TEST_F(System, LogEventReachesTheLogSocket) {
    std::string sock = s.path("log");
    // A datagram socket keeps message borders, so one receive returns exactly one event. It must
    // be bound before the first LogEvent, or there would be nobody to deliver to.
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, sock.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    setenv("MOXEL_SYSLOG_SOCKET", sock.c_str(), 1);
    auto next = [&] {
        char buf[2048];
        // Without MSG_DONTWAIT the check that refused events send nothing would block forever on
        // an empty queue.
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    };
    EXPECT_EQ(LogEvent("hubrixapp", "disk full", 2, ""), 1);
    std::string line = next();
    EXPECT_EQ(line.rfind("<12>", 0), 0u) << line;  // user facility, warning
    EXPECT_NE(line.find(" hubrixapp["), std::string::npos) << line;
    // The expected ending is 20 characters long. An empty last argument is replaced by a full
    // stop, while "badly" further down is appended as given.
    EXPECT_EQ(line.substr(line.size() - 20), "Warning: disk full .");
    EXPECT_EQ(LogEvent("hubrixapp", "broke", 1, "badly"), 1);
    line = next();
    // The number is facility * 8 + severity: user is 1 and error is 3, which makes 11.
    EXPECT_EQ(line.rfind("<11>", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.find("]: ") + 3), "A serious error occurred: broke badly");
    // A source name of 261 characters and an empty message are both refused before anything is
    // sent.
    EXPECT_EQ(LogEvent(std::string(261, 's').c_str(), "x", 4, ""), 0);
    EXPECT_EQ(LogEvent("app", "", 4, ""), 0);
    EXPECT_EQ(next(), "") << "refused events send nothing";
    close(fd);
    // Closing alone leaves the socket's file behind. The variable still names that path, so the
    // next event fails for want of a listener.
    unlink(sock.c_str());
    EXPECT_EQ(LogEvent("app", "nobody listens", 4, ""), 0) << "an undelivered event is a failure";
    unsetenv("MOXEL_SYSLOG_SOCKET");
}

namespace {
// Stands in for a rich-edit control with the handle 7. It delivers the text in two pieces, 7 and 6
// bytes, so the receiver has to append; other handles report failure.
bool fake_rtf(intptr_t window, rtf_chunk chunk, void* cookie) {
    if (window != 7) return false;
    chunk(cookie, "{\\rtf1 ", 7);
    chunk(cookie, "hello}", 6);
    return true;
}
}  // namespace

TEST_F(System, GetRTFAndWindows) {
    EXPECT_EQ(GetRTF(7, 100), nullptr) << "no rich-edit controls here";
    rtf_streamer_replace(fake_rtf);
    EXPECT_EQ(take(GetRTF(7, 100)), "{\\rtf1 hello}");
    EXPECT_EQ(take(GetRTF(7, 100)), "{\\rtf1 hello}") << "each call starts afresh";
    // The limit of 9 falls inside the second piece: all 7 bytes of the first and 2 of the second
    // are kept.
    EXPECT_EQ(take(GetRTF(7, 9)), "{\\rtf1 he");
    EXPECT_EQ(GetRTF(7, 0), nullptr);
    EXPECT_EQ(GetRTF(8, 10), nullptr);
    // The streamer is shared by the whole process, so null puts the default back for later tests.
    rtf_streamer_replace(nullptr);
    EXPECT_EQ(GetColourSelection(0, 1, 0x123456), 0x123456);
    EXPECT_EQ(GetWindowHandle(getpid(), 0), 0);
    // Argument 0 gives the 32 bare hexadecimal digits, 1 adds four hyphens and so makes 36.
    std::string g = take(CreateGUID(0)), d = take(CreateGUID(1));
    EXPECT_EQ(g.size(), 32u);
    EXPECT_EQ(g.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_EQ(d.size(), 36u);
    for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(d[i], '-');
    EXPECT_NE(take(GetDLLFileName()), "");
    EXPECT_GT(GetTotalPhysicalMemory(), 0);
    EXPECT_NE(take(CommandLine()), "");
}

TEST_F(System, CreateShortcutReplacesOnlyWhenAllowed) {
    std::string link = s.path("app.lnk");
    EXPECT_EQ(CreateShortcut("/usr/bin/app", link.c_str(), "-v", "", "", 1, 0), VB_TRUE);
    EXPECT_EQ(take(GetLinkTarget(link.c_str())), "/usr/bin/app");
    // The last argument permits replacing. With 0 an existing link makes the call fail; with 1 the
    // same call succeeds.
    EXPECT_EQ(CreateShortcut("/usr/bin/other", link.c_str(), "", "", "", 1, 0), VB_FALSE);
    EXPECT_EQ(CreateShortcut("/usr/bin/other", link.c_str(), "", "", "", 1, 1), VB_TRUE);
    EXPECT_EQ(take(GetLinkTarget(link.c_str())), "/usr/bin/other");
    // A folder that cannot take the new file: the old link stays.
    std::string ro = s.path("ro");
    std::filesystem::create_directory(ro);
    std::string old = ro + "/keep.lnk";
    EXPECT_EQ(CreateShortcut("/bin/a", old.c_str(), "", "", "", 1, 0), VB_TRUE);
    // Moving the folder away leaves the old path without a directory, so the new link cannot be
    // written. The existing one is then read at its new place to prove that it was not touched.
    std::filesystem::rename(ro, s.path("gone"));
    EXPECT_EQ(CreateShortcut("/bin/b", old.c_str(), "", "", "", 1, 1), VB_FALSE);
    EXPECT_EQ(take(GetLinkTarget((s.path("gone") + "/keep.lnk").c_str())), "/bin/a");
    // An empty target is refused even though replacing is allowed.
    EXPECT_EQ(CreateShortcut("", link.c_str(), "", "", "", 1, 1), VB_FALSE);
}
