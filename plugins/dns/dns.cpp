// moxel_dns: dns name ?-mx? ?-list? (address or mail-exchanger records) and rdns address.
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "lib/console.h"
#include "platform/sockets.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(110, "20191201", "DNS (Domain Name Service) Plugin", false);
MOXEL_PLUGIN_COMMANDS("dns", "rdns");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandDNS", "dorvoCommandRDNS");

namespace {

// The resolver's TCP retry of a truncated answer reads without any time-out, so a server that
// truncates and then stays silent would hold the script for ever. Queries stay on UDP, where
// every try has its time-out; EDNS0 lets the server send a large answer whole in one datagram,
// and a truncated one gives the records it holds.
constexpr unsigned long kUdpOnly = RES_IGNTC | RES_USE_EDNS0;

// The answers of one query of type (ns_t_a or ns_t_mx), joined by blanks, in the answer's order.
std::string query(const char* name, int type) {
    std::string out;
    struct __res_state state;
    memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0) return out;
    state.options |= kUdpOnly;
    unsigned char answer[65536];
    int n = res_nquery(&state, name, ns_c_in, type, answer, sizeof answer);
    ns_msg msg;
    if (n > 0 && ns_initparse(answer, n, &msg) == 0) {
        int count = ns_msg_count(msg, ns_s_an);
        for (int i = 0; i < count; ++i) {
            ns_rr rr;
            if (ns_parserr(&msg, ns_s_an, i, &rr) != 0) break;
            if (ns_rr_type(rr) != type) continue;
            std::string item;
            if (type == ns_t_a && ns_rr_rdlen(rr) == 4) {
                char text[INET_ADDRSTRLEN];
                inet_ntop(AF_INET, ns_rr_rdata(rr), text, sizeof text);
                item = text;
            } else if (type == ns_t_mx && ns_rr_rdlen(rr) > 2) {
                char host[NS_MAXDNAME];
                if (ns_name_uncompress(ns_msg_base(msg), ns_msg_end(msg), ns_rr_rdata(rr) + 2, host, sizeof host) < 0)
                    continue;
                item = host;
            }
            if (item.empty()) continue;
            if (!out.empty()) out += ' ';
            out += item;
        }
    }
    res_nclose(&state);
    return out;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCommandDNS(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s hostname|ipv4-address ?-mx? ?-list?\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        if (strcmp(argv[0], "dns") != 0) {
            moxel_exception_report(argv[0], "Command undefined");
            moxel_set_result(interp, "");
            return 1;
        }
        bool mx = false;
        for (int i = 2; i < argc; ++i)
            if (strcasecmp(argv[i], "-mx") == 0) mx = true;
        moxel_source_line = __LINE__;
        std::string answers = *argv[1] ? query(argv[1], mx ? ns_t_mx : ns_t_a) : "";
        moxel_set_result(interp, answers.c_str());
        return 0;
    });
}

MOXEL_PLUGIN_EXPORT int dorvoCommandRDNS(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s ipv4-address\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        char host[NI_MAXHOST] = "";
        moxel_source_line = __LINE__;
        sock_resolver_udp_only();  // getnameinfo asks through this thread's resolver state
        if (inet_pton(AF_INET, argv[1], &a.sin_addr) != 1 ||
            getnameinfo(reinterpret_cast<sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
            host[0] = '\0';
        moxel_set_result(interp, host);
        return 0;
    });
}
