// moxel_svc: service name ?-verbose?, a service's state as a code or its word.
#include <strings.h>

#include <string>

#include "plugins/framework/framework.h"
#include "plugins/svc/service_codes.h"

MOXEL_PLUGIN_IDENTITY(109, "20191201", "Windows Service Query Interface Plugin", false);
MOXEL_PLUGIN_COMMANDS("service");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandService");

MOXEL_PLUGIN_EXPORT int dorvoCommandService(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            moxel_set_result(interp, "");
            return 1;
        }
        // Only the word right after the name is compared, ignoring case; a different word there
        // leaves the numeric answer.
        bool verbose = argc > 2 && strcasecmp(argv[2], "-verbose") == 0;
        moxel_source_line = __LINE__;
        // An empty name skips the query and gives 10, which lies past the table and so reads
        // "Unknown error" when verbose.
        int32_t code = *argv[1] ? service_code(sys_service_query(argv[1])) : SERVICE_EMPTY_NAME;
        moxel_set_result(interp, verbose ? service_code_text(code) : std::to_string(code).c_str());
        // A stopped or missing service still returns 0: the state is told by the result alone.
        return 0;
    });
}
