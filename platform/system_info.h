// System queries: operating-system version, memory, elevation, user and host names, network
// parameters and adapters, and the message box of a console machine without a display. The
// clipboard and sound have layers of their own (clipboard.h, sound.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Version ----------------------------------------------------------------------------------
struct sys_version {
    uint32_t major;
    uint32_t minor;
    uint32_t build;   // the kernel's patch level
    char name[128];   // PRETTY_NAME of /etc/os-release; empty when unknown
};
bool sys_get_version(sys_version* out);

// ---- Memory -----------------------------------------------------------------------------------
struct sys_memory {
    uint32_t load_percent;
    uint64_t total_physical;
    uint64_t available_physical;
    uint64_t total_swap;
    uint64_t available_swap;
};
bool sys_get_memory(sys_memory* out);
// Resident set of a process in bytes: -3 when the process cannot be opened, -4 when its figures
// cannot be read.
int64_t sys_process_resident_bytes(int64_t pid);

// ---- Users and elevation ----------------------------------------------------------------------
bool sys_is_elevated();          // effective user id 0
bool sys_is_admin_member();      // elevated, or a member of the sudo, wheel or admin group
bool sys_user_name(char* out, size_t size);   // false when the name does not fit or is unknown
bool sys_host_name(char* out, size_t size);
// Security identifier text of a local account: "S-1-22-1-<uid>" for a user, "S-1-22-2-<gid>" for a
// group (the form Unix accounts take in Windows networks); false when there is no such account.
bool sys_account_sid(const char* account, char* out, size_t size);
// Path of the running program; false when it cannot be read or does not fit.
bool sys_program_path(char* out, size_t size);
// Folder of the running program, without a trailing "/"; "" when its path cannot be read.
std::string sys_program_folder();

// ---- Network ----------------------------------------------------------------------------------
struct sys_network_params {
    char host_name[256];
    char domain_name[256];
    char dns[3][64];       // empty when absent
    uint32_t node_type;
    uint32_t routing_enabled;
    uint32_t proxy_enabled;
    uint32_t dns_enabled;
};
bool sys_get_network_params(sys_network_params* out);

struct sys_adapter {
    uint32_t index;
    char name[64];
    char description[128];
    unsigned char hw_address[32];
    uint32_t hw_length;
    uint32_t type;          // 6 Ethernet, 71 wireless, 23 PPP, 1 other
    char ip_address[64];    // "0.0.0.0" when the adapter has no IPv4 address
    char ip_mask[64];
    char gateway[64];       // "0.0.0.0" when none
};
// Adapters as a list of the network interfaces with a link-layer address, loopback left out, in
// interface-index order. Returns the count (0 when there are none), -1 when the interface list
// cannot be had. At most max records are filled; records may be NULL to count only.
int sys_list_adapters(sys_adapter* records, int max);
// Tests switch the network queries off to see the callers' failure paths.
void sys_network_simulate_missing(bool missing);
bool sys_network_available();

// ---- Messages --------------------------------------------------------------------------------
// A message box without a display: the caption and the text on standard error; answers 1 (OK).
int sys_message_box(const char* caption, const char* text);
