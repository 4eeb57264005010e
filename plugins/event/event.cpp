// moxel_event: event is_source | add | remove | log. Sources are registry-store keys that name this
// plug-in's file; events go to the system log with the source as ident and the type's priority,
// their texts from the plug-in's own message table.
#include <dlfcn.h>
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "lib/eventlog.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(104, "20191201", "Windows Event Log Service Plugin", false);
MOXEL_PLUGIN_COMMANDS("event");
MOXEL_PLUGIN_FUNCTIONS("dorvoEvent");

namespace {

std::string own_file() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&own_file), &info) || !info.dli_fname) return "";
    char real[PATH_MAX];
    return realpath(info.dli_fname, real) ? real : info.dli_fname;
}

// The message table: ids 0 to 5 and 8 have texts; any other type gets a generic one rather than
// an event with no text.
std::string message_of(int type, const char* first, const char* second) {
    std::string body = std::string(first) + " " + second;
    std::string text;
    if (type >= 0 && type <= 5) text = body;
    else if (type == 8) text = "Audit success: " + body;
    else text = "Event type " + std::to_string(type) + ": " + body;
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

bool log_event(const char* source, const char* text, int type, const char* second) {
    if (!*source || !*text || strlen(source) > 260 || strlen(text) >= 32000) return false;
    if (!second || !*second || strlen(second) >= 32000) second = ".";
    return event_send(source, event_priority(type), message_of(type, text, second).c_str());
}

int answer(moxelInterp* interp, bool ok) {
    moxel_set_result(interp, ok ? "1" : "0");
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoEvent(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        const char* sub = argv[1];
        if (argc >= 3 && strcmp(sub, "is_source") == 0) {
            std::string file = event_source_file(argv[2]);
            return answer(interp, !file.empty() && strcasecmp(file.c_str(), own_file().c_str()) == 0);
        }
        if (argc >= 3 && strcmp(sub, "add") == 0)
            return answer(interp, event_source_add(argv[2], own_file(), argc > 3 ? static_cast<int32_t>(atol(argv[3])) : 0));
        if (argc >= 3 && strcmp(sub, "remove") == 0) return answer(interp, event_source_remove(argv[2]));
        if (argc >= 4 && strcmp(sub, "log") == 0)
            return answer(interp, log_event(argv[2], argv[3], argc > 4 ? atoi(argv[4]) : 0, argc > 5 ? argv[5] : nullptr));
        moxel_set_result(interp, "event: Bad command");
        return 1;
    });
}
