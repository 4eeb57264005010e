// moxel_dhcp: dhcp release | renew index ?-verbose?, dhcp start | end | enabled position.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/console.h"
#include "lib/dates.h"
#include "lib/network.h"
#include "lib/system.h"
#include "plugins/framework/framework.h"

// Registers one script command that renews or releases the DHCP lease of a network adapter or
// reports its lease data. The handler picks the action from the subcommand word, asks the network
// library, and hands its answer back as the interpreter's result text, with the return code as a
// separate signal.
MOXEL_PLUGIN_IDENTITY(104, "20191201", "DHCP (Dynamic Host Configuration Protocol) Plugin", false);
MOXEL_PLUGIN_COMMANDS("dhcp");
MOXEL_PLUGIN_FUNCTIONS("dorvoDHCP");

MOXEL_PLUGIN_EXPORT int dorvoDHCP(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        LoadIPHLPAPI();
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        // With no third word the subcommand counts as empty, so "dhcp renew" without an index ends
        // at "Bad command".
        const char* sub = argc > 2 ? argv[1] : "";
        int index = argc > 2 ? atoi(argv[2]) : 0;
        moxel_source_line = __LINE__;
        if (strcmp(sub, "release") == 0 || strcmp(sub, "renew") == 0) {
            // Both words start with "re", so the third letter decides: 'l' is release, 'n' is
            // renew.
            int rc = net_dhcp_by_index(static_cast<uint16_t>(index), sub[1] == 'e' && sub[2] == 'l');
            moxel_set_result(interp, rc == 0 ? "1" : "0");
            if (rc > 0 && argc > 3 && strcmp(argv[3], "-verbose") == 0)
                ConsolePrintf("%s %s: Error code %li\r\n", argv[0], sub, static_cast<long>(rc));
            // A failed request still returns 0; the script learns of it from the result "0".
            return 0;
        }
        if (strcmp(sub, "start") == 0 || strcmp(sub, "end") == 0 || strcmp(sub, "enabled") == 0) {
            adapter_info rec = {};
            bool ok = get_adapter_info(&rec, index, 1) == 0;
            // "end" and "enabled" both take the expiry here, but "enabled" answers before it is
            // used.
            int32_t seconds = ok ? (sub[0] == 's' ? rec.lease_obtained : rec.lease_expires) : 0;
            bool enabled = ok && rec.dhcp_enabled;
            // The values needed are copied out above, before the record is released.
            if (ok) free_adapter_info(&rec);
            if (sub[1] == 'n' && sub[2] == 'a') {
                moxel_set_result(interp, enabled ? "1" : "0");
                return 0;
            }
            // No adapter or no lease: 0 and a failing code, never the date of second 0 (1970).
            if (seconds <= 0) {
                moxel_set_result(interp, "0");
                return 1;
            }
            char text[64];
            snprintf(text, sizeof text, "%f", static_cast<double>(time_t_to_ole_date(seconds)));
            moxel_set_result(interp, text);
            return 0;
        }
        moxel_set_result(interp, "dhcp: Bad command");
        return 1;
    });
}
