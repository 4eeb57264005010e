// moxel_arp: arp ip-address ?-list?, arp table and rarp mac-address ?-list?. Every failure
// completes with code 1, its answer still carrying the error code.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/network.h"
#include "plugins/framework/framework.h"

// Answers address lookups in both directions, IP to MAC and MAC to IP, and lists the ARP table.
// Each command runs its body through moxel_command, gets its data from the net_ helpers, sets the
// interpreter's result as text and returns the completion code.
MOXEL_PLUGIN_IDENTITY(109, "20191201", "ARP (Address Resolution Protocol) Plugin", false);
MOXEL_PLUGIN_COMMANDS("arp", "rarp");
MOXEL_PLUGIN_FUNCTIONS("dorvoARP", "dorvoRARP");

namespace {

int syntax(moxelInterp* interp, char** argv) {
    ConsolePrintf("%s %s: Syntax is: arp ip-address | rarp mac-address\n", argv[0], "");
    moxel_set_result(interp, "");
    return 1;
}

int table(moxelInterp* interp) {
    std::vector<arp_entry> entries;
    if (!net_arp_table(&entries)) {
        moxel_set_result(interp, "{}");
        return 1;
    }
    std::string out;
    for (const auto& e : entries) {
        // Other entry types are left out, so the choice between Dynamic and Static below covers
        // what remains.
        if (e.type != 3 && e.type != 4) continue;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&e.address);
        char item[96];
        snprintf(item, sizeof item, "{%d.%d.%d.%d %02x-%02x-%02x-%02x-%02x-%02x %s}", b[0], b[1], b[2], b[3], e.mac[0],
                 e.mac[1], e.mac[2], e.mac[3], e.mac[4], e.mac[5], e.type == 3 ? "Dynamic" : "Static");
        if (!out.empty()) out += ' ';
        out += item;
    }
    moxel_set_result(interp, out.empty() ? "{}" : out.c_str());
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoARP(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        if (strcmp(argv[1], "table") == 0) return table(interp);
        moxel_source_line = __LINE__;
        std::string mac;
        int rc = net_arp_text(argv[1], 0, &mac);
        if (rc != 0) {
            moxel_set_result(interp, ("{} " + std::to_string(rc)).c_str());
            return 1;
        }
        if (mac.empty()) {
            ConsolePrintf("%s %s - Unknown error\r\n", argv[0], argv[1]);
            moxel_set_result(interp, "");
            return 1;
        }
        // The appended 0 is the success code. A failed arp puts its code after "{}" whether or not
        // -list was given.
        if (argc > 2 && strcmp(argv[2], "-list") == 0) mac += " 0";
        moxel_set_result(interp, mac.c_str());
        return 0;
    });
}

MOXEL_PLUGIN_EXPORT int dorvoRARP(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        bool list = argc > 2 && strcmp(argv[2], "-list") == 0;
        std::string ip;
        // An empty argument gets code 4 without a lookup.
        int rc = *argv[1] ? net_rarp_text(argv[1], &ip) : 4;
        std::string out = rc == 0 ? ip : "{}";
        // Here the code is added just for -list, on success and failure alike: an empty address
        // answers "{} 4" with it and "{}" without.
        if (list) out += " " + std::to_string(rc);
        moxel_set_result(interp, out.c_str());
        return rc == 0 ? 0 : 1;
    });
}
