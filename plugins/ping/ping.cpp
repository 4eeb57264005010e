// moxel_ping: ping host ?timeout-ms? ?-list? ?-debug? and ip_from_host host, one ICMP echo over a
// datagram ICMP socket where the system allows one, else a raw socket.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <resolv.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "lib/system.h"
#include "platform/sockets.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(114, "20191201", "Moxel Win32 API ICMP Ping Plugin", false);
MOXEL_PLUGIN_COMMANDS("ping", "ip_from_host");
// The two lists pair up by position. Both commands lead to the same function, which tells them
// apart by argv[0], so a new command needs an entry in each list and a branch there.
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandPing", "dorvoCommandPing");

namespace {

// There is no closing zero, so this must be handled as exactly 8 bytes with memcpy and memcmp and
// not as a C string.
constexpr char kMarker[8] = {'M', 'o', 'x', 'P', 'i', 'n', 'g', '!'};
// Shorter waits, negative ones included, are raised to this by read_timeout: a word of 5 gives
// 100.
constexpr long kMinTimeout = 100;
constexpr long kDefaultTimeout = 4000;

enum : unsigned { PING_OK = 0, PING_NO_NAME = 5, PING_TIMEOUT = 9, PING_FAILED = 10, PING_BAD_ARGUMENT = 14,
                  PING_BAD_HANDLE = 25 };

// The count is cut to 32 bits and wraps after about 49.7 days. Differences taken in uint32_t stay
// right across the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The monotonic clock keeps changes of
// the system time out of the measurement.
uint32_t tick_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// Closes the descriptor on every way out.
struct fd_closer {
    // A negative value means there is nothing to close. The struct owns the descriptor and has no
    // copy protection, so a copy would close it a second time.
    int fd;
    ~fd_closer() {
        if (fd >= 0) close(fd);
    }
};

// A dotted IPv4 text: up to 16 characters, groups of at most 3 digits, three dots.
bool is_ipv4_text(const char* text) {
    int dots = 0, digits = 0, value = 0;
    for (int i = 0; text[i]; ++i) {
        if (i >= 16) return false;
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 3) return false;
            value = value * 10 + (c - '0');
        } else if (c == '.') {
            // A group is checked when the dot after it arrives, so empty groups, values over 255
            // and a fourth dot end the test here.
            if (digits == 0 || value > 255 || ++dots > 3) return false;
            digits = value = 0;
        } else {
            return false;
        }
    }
    // The last group has no dot after it and so is not checked for being empty or over 255. A last
    // group of 999 still counts as dotted text here, and inet_pton in resolve_ipv4 then refuses it
    // without a name lookup.
    return dots == 3;
}

// The first IPv4 address of a name (a dotted text is taken as it is).
bool resolve_ipv4(const char* host, in_addr* out) {
    if (is_ipv4_text(host)) return inet_pton(AF_INET, host, out) == 1;
    sock_resolver_udp_only();
    addrinfo hints = {};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return inet_pton(AF_INET, host, out) == 1;
    *out = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    return true;
}

// This is the Internet checksum: big-endian 16-bit words are added, carries are folded back in and
// the result is inverted. The bytes FF FF 00 01 add up to 0x10000, fold to 1 and give 0xFFFE. The
// checksum field itself must be zero while this runs.
uint16_t checksum(const unsigned char* data, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero. The 21-byte echo packet
    // takes this path.
    if (n & 1) sum += static_cast<uint32_t>(data[n - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// One echo to host: the replying address and the round-trip time, or the status of the failure.
unsigned ping_once(const char* host_text, long timeout_ms, std::string* address, long* rtt) {
    std::string host = host_text;
    size_t b = host.find_first_not_of(" \t"), e = host.find_last_not_of(" \t");
    // A host of blanks alone gives npos, and substr would throw on it, so it becomes an empty text
    // and is refused on the next line.
    host = b == std::string::npos ? "" : host.substr(b, e - b + 1);
    if (host.empty()) return PING_BAD_ARGUMENT;
    in_addr target;
    if (!resolve_ipv4(host.c_str(), &target)) return PING_NO_NAME;
    char text[INET_ADDRSTRLEN];
    // The resolved address is stored before any socket work, so a later time-out still reports
    // which address was tried.
    inet_ntop(AF_INET, &target, text, sizeof text);
    *address = text;

    bool raw = false;
    // Linux grants this socket type by group through ping_group_range, while the raw socket below
    // needs a privilege. The choice matters later: raw replies start with the IP header, and only
    // there is the identifier ours to check.
    fd_closer sock{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)};
    if (sock.fd < 0) {
        sock.fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (sock.fd < 0) return PING_BAD_HANDLE;

    uint16_t id = static_cast<uint16_t>(getpid() ^ tick_ms());
    uint16_t seq = static_cast<uint16_t>(tick_ms() >> 3);
    // The layout is 8 bytes of ICMP header, 8 of marker, 4 of send tick and one left at zero, 21
    // in all. The length test on replies uses the same sum, so the two must change together.
    unsigned char packet[8 + 13] = {};
    uint32_t sent = tick_ms();
    packet[0] = ICMP_ECHO;
    packet[4] = static_cast<unsigned char>(id >> 8);
    packet[5] = static_cast<unsigned char>(id);
    packet[6] = static_cast<unsigned char>(seq >> 8);
    packet[7] = static_cast<unsigned char>(seq);
    memcpy(packet + 8, kMarker, 8);
    for (int i = 0; i < 4; ++i) packet[16 + i] = static_cast<unsigned char>(sent >> (8 * i));
    // Bytes 2 and 3 are still zero here, as the checksum needs. Everything else in the packet must
    // be filled in before this line.
    uint16_t sum = checksum(packet, sizeof packet);
    packet[2] = static_cast<unsigned char>(sum >> 8);
    packet[3] = static_cast<unsigned char>(sum);

    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    if (sendto(sock.fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) return PING_FAILED;

    for (;;) {
        // The remaining time is worked out afresh on each pass, so unrelated packets cannot
        // stretch the wait. With 4000 ms allowed and 1500 gone, poll gets 2500.
        long left = timeout_ms - static_cast<long>(static_cast<uint32_t>(tick_ms() - sent));
        if (left <= 0) return PING_TIMEOUT;
        pollfd p = {sock.fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return PING_TIMEOUT;
        unsigned char reply[1500];
        sockaddr_in from = {};
        socklen_t from_len = sizeof from;
        ssize_t n = recvfrom(sock.fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        // A failed receive does not end the ping. The loop goes back to waiting, and the time
        // limit bounds the retries.
        if (n < 0) continue;
        const unsigned char* icmp = reply;
        size_t len = static_cast<size_t>(n);
        if (raw) {
            // The low four bits of the first byte give the IP header length in 32-bit words, so
            // 0x45 means 5 * 4 = 20 bytes to skip.
            size_t header = static_cast<size_t>(reply[0] & 0x0F) * 4;
            if (len < header) continue;
            icmp += header;
            len -= header;
        }
        // Only an echo reply of ours counts: our request seen on a raw socket, other processes'
        // replies and foreign data are passed over.
        if (len < 8 + 13 || icmp[0] != ICMP_ECHOREPLY || memcmp(icmp + 8, kMarker, 8) != 0) continue;
        // On a datagram socket Linux puts in its own identifier and delivers only matching
        // replies, so comparing ours there would reject good answers.
        if (raw && (icmp[4] != packet[4] || icmp[5] != packet[5])) continue;
        if (icmp[6] != packet[6] || icmp[7] != packet[7]) continue;
        // The echoed send tick must be the one from this call, which rules out a late reply to an
        // earlier ping that happens to share the sequence number.
        if (memcmp(icmp + 16, packet + 16, 4) != 0) continue;
        // The address reported on success is that of the host that answered, which replaces the
        // resolved target.
        char from_text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, from_text, sizeof from_text);
        *address = from_text;
        *rtt = static_cast<long>(static_cast<uint32_t>(tick_ms() - sent));
        return PING_OK;
    }
}

// The time-out word: a whole decimal number, not wrapped (so 40000 is 40000); false otherwise.
bool read_timeout(const char* word, long* out) {
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(word, &end, 10);
    // The word must be used up completely: an empty text stops at the first test and "300ms" at
    // the second. On failure *out is untouched.
    if (end == word || *end || errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return false;
    *out = v < kMinTimeout ? kMinTimeout : static_cast<long>(v);
    return true;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCommandPing(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s hostname|ipv4-address ?timeout-ms? ?-list?\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        if (strcmp(argv[0], "ip_from_host") == 0) {
            in_addr a;
            // The text starts empty and stays so if the name cannot be resolved. The script then
            // gets an empty result with code 0, not an error.
            char text[INET_ADDRSTRLEN] = "";
            if (*argv[1] && resolve_ipv4(argv[1], &a)) inet_ntop(AF_INET, &a, text, sizeof text);
            moxel_set_result(interp, text);
            return 0;
        }
        if (strcmp(argv[0], "ping") != 0) {
            moxel_exception_report(argv[0], "Command undefined");
            moxel_set_result(interp, "");
            return 1;
        }
        long timeout = kDefaultTimeout;
        // The third word is the time-out; an option or any other word there is refused.
        if (argc > 2 && !read_timeout(argv[2], &timeout)) {
            ConsolePrintf("%s: the time-out '%s' is not a number\n", argv[0], argv[2]);
            ConsolePrintf("%s %s: Syntax is: %s hostname|ipv4-address ?timeout-ms? ?-list?\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        bool list = false, debug = false;
        // Options count from the fourth word on, so a time-out must be given before -list can be
        // used. The scan ends at -list, so -debug takes effect only ahead of it.
        for (int i = 3; i < argc && !list; ++i) {
            if (strcasecmp(argv[i], "-list") == 0) list = true;
            else if (strcasecmp(argv[i], "-debug") == 0) debug = true;
        }
        if (debug) ConsolePrintf("Winver detected x 100 == %li\r\n",
                                 static_cast<long>(WindowsVersionMajor() * 10 + WindowsVersionMinor()));
        moxel_source_line = __LINE__;
        std::string address = "0.0.0.0";
        long rtt = 0;
        unsigned status = ping_once(argv[1], timeout, &address, &rtt);
        if (debug) ConsolePrintf("DEBUG: PingAPI returned:'%u' 'IP:%s' timeout:%li\n", status, address.c_str(), rtt);
        // A failed ping is not a script error: the code is 0 and the result is empty, or "{}" with
        // -list. The status number shows only in the debug line.
        if (status != PING_OK || address.empty()) {
            moxel_set_result(interp, list ? "{}" : "");
            return 0;
        }
        moxel_set_result(interp, list ? (address + " " + std::to_string(rtt)).c_str() : address.c_str());
        return 0;
    });
}
