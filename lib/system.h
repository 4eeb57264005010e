// System helpers: version, error texts, elevation and accounts, clipboard, sound, process memory,
// UTF-16 conversion and the network parameters and adapters.
//
// Texts that the Windows interface hands out as system strings (BSTR) are plain malloc'd C strings
// here: the caller frees them with free().
#pragma once

#include <cstdint>

// Truth values of the automation form: -1 true, 0 false.
enum : int16_t { SYS_TRUE = -1, SYS_FALSE = 0 };

struct os_version_record {
    uint32_t size;
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t platform_id;
    char service_pack[128];
};

// Version
int GetRtlVersion(os_version_record* record);
uint32_t WindowsVersionMajor();
uint32_t WindowsVersionMinor();
uint32_t WindowsBuildNumber();
const char* WindowsSubVersionText();  // static text; NULL below major version 5 or on failure
const char* WindowsVersionText();     // static text, "0.0" when the version cannot be read
char* WindowsVersion();               // malloc'd copy of WindowsVersionText, NULL when empty
int16_t GetWindowsVersion(uint32_t* major, uint32_t* minor, uint32_t* build);
// The system's product name: the distribution's name when it has one, else "Unknown Version".
const char* WindowsVersionName();
// The product name a version text ("6.1") stands for in the Windows table; "Unknown Version"
// when it is not there.
const char* windows_version_name_of(const char* version_text);

// Error texts
char* GetErrorText(uint32_t code);  // heap text (free_dynamic) or NULL; 0 means the last error
void ShowLastError(const char* title, int message_box);

// Elevation and accounts
int16_t IsElevated();
int16_t IsUserAdmin();
int16_t RestartElevated(void* owner, int argc, char** argv);
// The parameter text RestartElevated passes: each non-empty argument after the first in double
// quotes and followed by a blank, at most size - 1 characters.
void build_elevation_parameters(int argc, char** argv, char* out, int size);
char* GetAccountSid(const char* account);  // heap text (free_dynamic) or NULL

// Clipboard
char* GetClipboardText();  // malloc'd, NULL when there is no text
int16_t ClearClipboard();
int16_t CopyTextToClipboard(const char* text, int append);
int16_t IsClipboardEmpty();

// Other system services
void DoEvents();
int16_t IsWin64();
void PrintScreen();
int16_t PlayWAV(const void* sound, int loop, int from_file);
int16_t StopWAV();
// Working set of a process in bytes; -3 when the process cannot be opened, -4 when its figures
// cannot be read.
int64_t GetProcessMemoryUsed(int64_t process_id);
// UTF-16 to the ANSI code page (UTF-8); max > 0 limits the bytes, cut at a character boundary.
char* wide_to_ansi(const char16_t* wide, int max);

// Network
struct network_params {
    char* host_name;
    char* domain_name;
    char* dns1;
    char* dns2;
    char* dns3;
    uint32_t node_type;
    uint32_t routing_enabled;
    uint32_t proxy_enabled;
    uint32_t dns_enabled;
};

struct adapter_info {
    char* ip_address;
    char* ip_mask;
    int16_t adapter_count;
    uint32_t adapter_index;
    char* adapter_name;
    char* description;
    char* mac;
    char* dashed_mac;
    int16_t adapter_type;
    char* gateway;
    uint32_t dhcp_enabled;
    char* dhcp_server;
    uint32_t wins_enabled;
    char* primary_wins;
    char* secondary_wins;
    int32_t lease_obtained;
    int32_t lease_expires;
};

int16_t LoadIPHLPAPI();
void ReleaseIPHLPAPI();  // for the at-exit routine
int16_t get_network_params(network_params* record);
void free_network_params(network_params* record);
int16_t get_adapter_info(adapter_info* record, int adapter, int select);
void free_adapter_info(adapter_info* record);
int16_t get_adapter_count();

// A new version-4 GUID from the system's random source, 36 upper-case hexadecimal characters in
// the form 8-4-4-4-12 without braces. A new heap text, or NULL when the source gives nothing.
char* moxelNewGuid();
