/*
 * Turns a service state into the number a script sees, and that number into a word. Both functions
 * share one numbering, in which a code is the index of its word in the table, so a change on one
 * side needs the other.
 */
#include "plugins/svc/service_codes.h"

int32_t service_code(sys_service_state state) {
    switch (state) {
        case SYS_SERVICE_RUNNING: return 0;
        case SYS_SERVICE_STOPPED: return 1;
        case SYS_SERVICE_STOPPING: return 2;
        case SYS_SERVICE_NOT_FOUND: return 3;
        case SYS_SERVICE_NO_MANAGER: return 7;
        case SYS_SERVICE_QUERY_FAILED: return 8;
        case SYS_SERVICE_OTHER: break;
    }
    return 9;
}

const char* service_code_text(int32_t code) {
    // No state maps to 4, 5 or 6; their entries keep 7, 8 and 9 at the right index.
    static const char* const texts[] = {"Running",
                                        "Stopped",
                                        "Stopping",
                                        "Not found",
                                        "No error",
                                        "Can't load advapi32.dll",
                                        "Can't locate QueryServiceStatusEx",
                                        "OpenSCManager failed",
                                        "Unknown service status",
                                        "Unknown error"};
    return code >= 0 && code <= 9 ? texts[code] : texts[9];
}
