// Machine figures that Windows keeps in its system metrics and its memory status, taken from what
// Linux has: display monitors, the network flag, and memory with page-file and address-space
// figures. Each answer comes from one call here, so that tests can put stand-in figures in place.
#pragma once

#include <cstdint>

struct sys_memory_status {
    uint64_t total_physical;
    uint64_t available_physical;
    uint64_t total_page;         // what may be committed: physical memory and swap
    uint64_t available_page;
    uint64_t total_virtual;      // the process's user address space (capped by RLIMIT_AS)
    uint64_t available_virtual;  // that space less what the process has mapped
};
// False (figures zeroed) when the system's figures cannot be read.
bool sys_get_memory_status(sys_memory_status* out);

// Display monitors: the DRM connectors that report "connected"; 0 on a machine without a display.
int sys_monitor_count();

// The network flag: true when the machine has an adapter other than loopback.
bool sys_is_networked();

// Tests: figures (NULL: the machine's again) or a failing query in place of the machine's.
void sys_memory_status_simulate(const sys_memory_status* figures, bool fail);
// Tests: a monitor count in place of the machine's (negative: the machine's again).
void sys_monitor_count_simulate(int count);
