// moxel_mapdrive: mapdrive drive share ?-delete? ?-force? ?-prompt? ?-persistent? ?-user name?
// ?-pass password?. The credentials go only to the connection call.
#include "lib/console.h"
#include "plugins/framework/framework.h"
#include "plugins/mapdrive/mapdrive_words.h"

MOXEL_PLUGIN_IDENTITY(105, "20220106", "Network Drive Map Plugin", false);
MOXEL_PLUGIN_COMMANDS("mapdrive");
MOXEL_PLUGIN_FUNCTIONS("dorvoMapDrive");

MOXEL_PLUGIN_EXPORT int dorvoMapDrive(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s arg\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        moxel_source_line = __LINE__;
        moxel_set_result(interp, mapdrive_answer(argc, argv).c_str());
        return 0;
    });
}
