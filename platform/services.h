// The state of a system service, as the service manager (systemd) reports it. Reading needs no
// rights beyond those of any user.
#pragma once

enum sys_service_state : int {
    SYS_SERVICE_RUNNING = 0,
    SYS_SERVICE_STOPPED,
    SYS_SERVICE_STOPPING,
    SYS_SERVICE_NOT_FOUND,     // no such unit, or no service manager runs on this machine
    SYS_SERVICE_OTHER,         // starting, reloading into maintenance and the like
    SYS_SERVICE_NO_MANAGER,    // the manager could not be asked
    SYS_SERVICE_QUERY_FAILED,  // it answered without the unit's state
};

// The state of one unit ("cron" stands for "cron.service"), through `systemctl show` run without
// a shell.
sys_service_state sys_service_query(const char* name);

// The state that the output of `systemctl show --property=LoadState,ActiveState` describes.
sys_service_state sys_service_state_from_show(const char* text);
