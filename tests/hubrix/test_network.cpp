// Network exports: address texts and tests, adapters and ARP inside a network namespace of the
// test's own (root only), DHCP leases from a lease folder of the test's own, drive mapping
// through a stand-in mount call.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "hubrix_helpers.h"
#include "lib/network.h"
#include "platform/system_info.h"
#include <fcntl.h>
#include "scratch.h"

using namespace hubrix_test;

using Network = LeakFree;

TEST_F(Network, AddressTexts) {
    struct {
        const char* text;
        bool ip;
    } ips[] = {{"10.0.0.1", true}, {"1.2.3.256", false}, {"1.2.3", false}, {"1.2.3.4.5", false},
               {"255.255.255.255", true}, {"1..2.3", false}, {"1.2.3.", false}, {"1.2.3.4x", false}};
    // The rows cover a part above 255, too few and too many parts, empty parts and a trailing
    // letter.
    for (auto& c : ips) EXPECT_EQ(IsIPAddress(c.text), c.ip ? VB_TRUE : VB_FALSE) << c.text;
    EXPECT_EQ(IsFormattedMACAddress("00-1A-2b-3C-4d-5E"), VB_TRUE);
    EXPECT_EQ(IsFormattedMACAddress("00:1A:2b:3C:4d:5E"), VB_FALSE);
    EXPECT_EQ(IPToLong("128.0.0.1"), -2147483647.0);
    EXPECT_EQ(take(LongToIP(IPToLong("200.1.2.3"))), "200.1.2.3");
    EXPECT_EQ(take(LongToIP(0)), "0.0.0.0");
    // A number far outside 32 bits gives the zero address.
    EXPECT_EQ(take(LongToIP(1e300)), "0.0.0.0");
}

TEST_F(Network, CIDRRefusesMalformedAddresses) {
    struct {
        const char *block, *address;
        bool match;
    } cases[] = {{"192.168.1.0/24", "192.168.1.77", true}, {"192.168.1.0/24", "192.168.2.1", false},
                 {"192.168.1.0/0", "192.168.1.1", false},  {"192.168.1.0/33", "192.168.1.1", false},
                 {"0.0.0.0/8", "garbage", false},          {"0.0.0.0/8", "", false},
                 {"0.0.0.0/8", "0.0.0.*", false},          {"junk/8", "0.0.0.1", false},
                 {"10.0.0.0 /8", "10.200.3.4", true},      {"10.0.0.0/32", "10.0.0.0", true}};
    for (auto& c : cases) EXPECT_EQ(MatchCIDR(c.block, c.address), c.match ? VB_TRUE : VB_FALSE) << c.block << " " << c.address;
}

TEST_F(Network, IPMatchPatterns) {
    struct {
        const char *pattern, *address;
        bool match;
    } cases[] = {{"192.168.1?5.*", "192.168.105.1", true}, {"192.168.1?5.*", "192.168.195.1", true},
                 {"192.168.1?5.*", "192.168.95.1", false}, {"*.*.*.*5", "1.2.3.125", true},
                 {"*.*.*.*5", "1.2.3.126", false},         {"19*", "192.1.1.1", true},
                 {"19*", "29.1.1.1", false},               {"10.25", "10.25.0.1", true},
                 {"10.25", "10.125.0.1", false},           {"1.2.3.4", "1.2.3", false},
                 {"1.2.3.4.5", "1.2.3.4", false}};
    for (auto& c : cases) EXPECT_EQ(IPMatch(c.pattern, c.address), c.match ? VB_TRUE : VB_FALSE) << c.pattern << " " << c.address;
}

TEST_F(Network, RArpAndArpErrors) {
    int32_t err = 0;
    // The codes tell the cases apart: 3 for a text that is too short (16 characters), 2 for one
    // too long (19), and 1 for a well-formed address of 17 characters that is not found.
    EXPECT_EQ(RArp("00-11-22-33-44-5", &err), nullptr);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(RArp("00-11-22-33-44-55-6", &err), nullptr);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(RArp("fe-ed-fa-ce-00-01", &err), nullptr);
    EXPECT_EQ(err, 1);
    // The value 99 shows that the call writes the 0 itself.
    err = 99;
    EXPECT_EQ(Arp("", "-", &err), nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(Arp("not an address", "-", &err), nullptr);
    EXPECT_EQ(err, 87);
}

TEST_F(Network, AdaptersNeedLoadingAndAbsentLeasesAreZero) {
    // Before loading nothing answers (this process never loaded it: each test runs alone).
    EXPECT_EQ(GetAdapterCount(), 0);
    EXPECT_EQ(GetHostName(), nullptr);
    EXPECT_EQ(LoadIPHLPAPI(), 0);
    // A second load answers 1 instead of 0, so callers must not take a nonzero result for a
    // failure.
    EXPECT_EQ(LoadIPHLPAPI(), 1);
    char host[256];
    gethostname(host, sizeof host);
    EXPECT_EQ(take(GetHostName()), host);
    int32_t n = GetAdapterCount();
    // Adapter positions start at 0, so `n` is already one past the last.
    EXPECT_EQ(GetAdapterDHCPLeaseStart(n), 0.0);
    EXPECT_EQ(GetAdapterDHCPLeaseEnd(n + 5), 0.0);
    EXPECT_EQ(GetIPAddress(n), nullptr);
    int32_t err = 0;
    EXPECT_EQ(ReleaseIPAddress(65000, &err), VB_FALSE);
    EXPECT_EQ(err, 7);
}

// The child runs in a new network namespace: a veth pair, one end in a second named namespace.
namespace {
// Runs a program found on the PATH with its output thrown away and returns its exit code, or -1 if
// a signal ended it. 127 means it could not be started.
int run(std::vector<std::string> args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        // `_exit` leaves without running the exit handlers and stream flushes the child inherited
        // from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int fake_client_calls = 0;
int fake_client(const char*, bool release) {
    fake_client_calls++;
    // The failure code 2 reaches the caller of `RenewIPAddress` as error 5.
    return release ? 0 : 2;  // renewing fails
}
}  // namespace

TEST_F(Network, AdaptersArpAndLeasesInANamespace) {
    if (geteuid() != 0 || run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs root and the ip tool (iproute2) for a network namespace";
    // Named namespaces are visible to the whole system, so the process number keeps parallel runs
    // apart.
    std::string peer = "hxpeer" + std::to_string(getpid());
    Scratch s;
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    // The work is done in a child because the new namespace, the loaded adapter state, the
    // environment and the replaced client would otherwise stay with the test process. A failed
    // expectation in the child would not be reported, so it sends its results as text through the
    // pipe.
    pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        std::string out;
        if (unshare(CLONE_NEWNET) != 0) _exit(3);
        run({"ip", "netns", "add", peer});
        run({"ip", "link", "add", "hxv0", "type", "veth", "peer", "name", "hxv1"});
        run({"ip", "link", "set", "hxv1", "netns", peer});
        run({"ip", "addr", "add", "10.77.0.1/24", "dev", "hxv0"});
        run({"ip", "link", "set", "hxv0", "address", "02:00:00:00:00:01", "up"});
        run({"ip", "netns", "exec", peer, "ip", "link", "set", "hxv1", "address", "02:00:00:00:00:02", "up"});
        run({"ip", "netns", "exec", peer, "ip", "addr", "add", "10.77.0.2/24", "dev", "hxv1"});
        // A lease for our end, in the lease folder the test names.
        std::ofstream(s.path("dhclient.leases")) << "lease {\n  interface \"hxv0\";\n  fixed-address 10.77.0.1;\n"
                                                    "  option dhcp-server-identifier 10.77.0.2;\n"
                                                    "  option dhcp-lease-time 3600;\n  expire epoch 1700003600;\n}\n";
        // The interface and the lease file exist and the folder is named before the adapters are
        // loaded.
        setenv("MOXEL_DHCP_LEASES", s.dir.c_str(), 1);
        LoadIPHLPAPI();
        int32_t err = -1;
        BSTR b;
        out += std::to_string(GetAdapterCount()) + "|";
        out += take(GetIPAddress(0)) + "|" + take(GetMACAddress(0, 1)) + "|" + take(GetAdapterDHCPName(0)) + "|";
        out += std::to_string(GetAdapterDHCPEnabled(0)) + "|";
        // The lease lasts 3600 seconds and ends at 1700003600, so it starts at 1700000000. Dates
        // count days from the end of 1899, and 25569 is the first day of 1970 on that scale.
        out += std::to_string(GetAdapterDHCPLeaseEnd(0) > GetAdapterDHCPLeaseStart(0) && GetAdapterDHCPLeaseStart(0) > 25569) + "|";
        // Asking for the peer's address first gives the kernel a neighbour entry for it, before
        // `RArp` looks up the same pair from the other side.
        b = Arp("10.77.0.2", ":", &err);
        out += take(b) + "|";
        b = RArp("02-00-00-00-00-02", &err);
        out += take(b) + "|";
        out += std::to_string(err) + "|";
        net_dhcp_client_replace(fake_client);
        sys_adapter a[4];
        int n = sys_list_adapters(a, 4);
        // Release and renew take the system's interface index, not the position from 0 used by the
        // calls above.
        int32_t index = n > 0 ? static_cast<int32_t>(a[0].index) : -1;
        int16_t done = ReleaseIPAddress(index, &err);
        out += std::to_string(done) + "," + std::to_string(err) + "|";
        done = RenewIPAddress(index, &err);
        out += std::to_string(done) + "," + std::to_string(err) + "|" + std::to_string(fake_client_calls);
        // A named namespace outlives the process that made it, so it has to be deleted by hand.
        run({"ip", "netns", "del", peer});
        if (write(pipefd[1], out.data(), out.size()) < 0) _exit(4);
        _exit(0);
    }
    // The loop below ends when no writer is left. With this end still open in the parent, `read`
    // would wait forever.
    close(pipefd[1]);
    std::string got;
    char buf[512];
    ssize_t r;
    while ((r = read(pipefd[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(r));
    close(pipefd[0]);
    int status = 0;
    // The pipe is emptied first, since a child blocked on a full pipe would never exit.
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "a network namespace cannot be made here";
    // The fields stand in the order they were added. "-1,0" is the release that worked, "0,5" the
    // renewal that failed, and the last 2 counts the calls to `fake_client`.
    EXPECT_EQ(got, "1|10.77.0.1|02-00-00-00-00-01|10.77.0.2|-1|1|02:00:00:00:00:02|10.77.0.2|0|-1,0|0,5|2");
}

namespace {
std::vector<std::string> mounted;
// A null `remote` means disconnect, which works for q alone. Each call is noted with "-" for a
// null argument, so the test can tell null from empty text.
int fake_mount(char letter, const char* remote, const char* user, const char* password, bool) {
    mounted.push_back(std::string(1, letter) + "=" + (remote ? remote : "-") + "," + (user ? user : "-") + "," + (password ? password : "-"));
    if (!remote) return letter == 'q' ? 0 : 2250;
    // 85 is the Win32 code for a drive letter already in use, and it makes the search go on to the
    // next letter.
    return letter < 'g' ? 85 : 0;  // e: and f: are taken
}
}  // namespace

TEST_F(Network, DriveMappingThroughTheMountCall) {
    net_drive_connect_replace(fake_mount);
    EXPECT_EQ(MapNetworkDrive("\\\\srv\\share", "h:", "bob", "", nullptr, 0, 0), 1);
    // An empty share is refused before the mount call, so it leaves no entry in `mounted`; the
    // same goes for the empty drive name below.
    EXPECT_EQ(MapNetworkDrive("", "h:", "bob", "pw", nullptr, 0, 0), 0);
    int32_t err = 0;
    // The search tries e, f and then g, the first letter that `fake_mount` accepts.
    EXPECT_EQ(take(MapNextFreeNetworkDrive("//srv/share", "bob", "pw", &err, 0, 0)), "g:");
    EXPECT_EQ(err, 0);
    EXPECT_EQ(UnMapNetworkDrive("  q:", 0, 0), 0);
    EXPECT_EQ(UnMapNetworkDrive("r", 0, 1), 2250);
    EXPECT_EQ(UnMapNetworkDrive("", 0, 0), 1200);
    // The first entry shows that backslashes became slashes and that the empty password arrived as
    // null.
    EXPECT_EQ(mounted, (std::vector<std::string>{"h=//srv/share,bob,-", "e=//srv/share,bob,pw", "f=//srv/share,bob,pw",
                                                 "g=//srv/share,bob,pw", "q=-,-,-", "r=-,-,-"}));
    EXPECT_EQ(MapiSend(0, "", "subject", "text"), VB_FALSE);
    // The replacement holds for the whole process, so the real call has to be put back.
    net_drive_connect_replace(nullptr);
}
