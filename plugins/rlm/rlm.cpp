// moxel_rlm: rlm check licfile product ?-max? ?-avg? ?-months? ?-years? ?-err var?, a read-only
// report on a licence file.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "lib/console.h"
#include "plugins/framework/framework.h"
#include "plugins/rlm/rlm_scan.h"

// Answers how long a product's licences in a file still run, as one number. dorvoRLM turns the
// option words into a mode and a unit, passes them with the current time to rlm_scan, and makes
// its value the result. The file is only read.
MOXEL_PLUGIN_IDENTITY(107, "20191201", "RLM (Reprise Licence Manager) Plugin", false);
MOXEL_PLUGIN_COMMANDS("rlm");
MOXEL_PLUGIN_FUNCTIONS("dorvoRLM");

MOXEL_PLUGIN_EXPORT int dorvoRLM(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s args...\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        if (strcmp(argv[1], "check") != 0 || argc < 4) {
            moxel_set_result(interp, "rlm: Unknown error");
            return 1;
        }
        rlm_mode mode = RLM_MIN;
        rlm_unit unit = RLM_DAYS;
        const char* err = nullptr;
        // Later options override earlier ones, so "-max -avg" averages. Without options the answer
        // is the smallest count, in days.
        for (int i = 1; i < argc; i++) {
            if (strcmp(argv[i], "-max") == 0) mode = RLM_MAX;
            else if (strcmp(argv[i], "-avg") == 0) mode = RLM_AVG;
            else if (strcmp(argv[i], "-months") == 0) unit = RLM_MONTHS;
            else if (strcmp(argv[i], "-years") == 0) unit = RLM_YEARS;
            else if (i >= 4 && i + 1 < argc && strcmp(argv[i], "-err") == 0) err = argv[i + 1];
        }
        moxel_source_line = __LINE__;
        rlm_result r = rlm_scan(argv[2], argv[3], mode, unit, time(nullptr));
        char text[32];
        // A failed scan gives "0" as well; the return code and the -err variable tell it from a
        // licence with zero days left.
        snprintf(text, sizeof text, "%lld", static_cast<long long>(r.code == 0 ? r.value : 0));
        if (err) {
            // Set on success too, where the variable receives 0.
            std::string code = std::to_string(r.code);
            moxel_set_var_bytes(interp, err, code.data(), code.size());
        }
        moxel_set_result(interp, text);
        return r.code == 0 ? 0 : 1;
    });
}
