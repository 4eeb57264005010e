// Network facilities beside the adapter list of system.h, shared by the utility library and the
// dhcp, arp and mapdrive plug-ins: DHCP leases and the DHCP client, the ARP table, and network
// drive connections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- DHCP ------------------------------------------------------------------------------------
struct dhcp_lease {
    std::string server;      // the DHCP server's address, "" when the lease file names none
    int64_t obtained = 0;    // seconds since 1970, 0 when unknown
    int64_t expires = 0;
};
// The newest lease of the interface in the DHCP client's lease files: the folder named by
// MOXEL_DHCP_LEASES, else /var/lib/dhcp and /var/lib/dhclient (dhclient's format). False
// when there is none.
bool net_dhcp_lease(const char* interface_name, dhcp_lease* out);

// Releases (release set) or renews the interface's lease by running the system's DHCP client
// (dhclient, without a shell). 0 done; 1 no DHCP client on this machine; 2 it ran and failed.
int net_dhcp_client(const char* interface_name, bool release);
// Tests put a stand-in for the client in place (NULL: the real one again).
void net_dhcp_client_replace(int (*client)(const char* interface_name, bool release));
// Release or renewal of the adapter with the system's interface index, as a Windows error code:
// 0 done; 1 no network; 3 no DHCP client; 5 the client failed; 6 no adapter; 7 no such index;
// 8 the adapters cannot be listed.
int net_dhcp_by_index(uint32_t interface_index, bool release);

// ---- ARP -------------------------------------------------------------------------------------
struct arp_entry {
    uint32_t address;     // in network order, as inet_addr gives it
    unsigned char mac[6];
    int type;             // 3 dynamic, 4 static (a permanent entry)
    std::string device;
};
// The kernel's table (/proc/net/arp) without incomplete entries. False when it cannot be read.
bool net_arp_table(std::vector<arp_entry>* out);
// The hardware address of an IPv4 address (network order): from the table, else after one UDP
// datagram to the address has made the kernel ask for it. 0 found; 67 no answer; 87 a bad address.
int net_arp_resolve(uint32_t address, unsigned char mac[6]);
// The MAC address of a dotted IPv4 text as lower-case pairs joined by separator (0: none) in
// *out. 0 found (*out empty for an empty address); else the code of net_arp_resolve.
int net_arp_text(const char* ipv4, char separator, std::string* out);
// The IPv4 address of a MAC text ("-" ignored) from the table's dynamic and static entries.
// 0 found; 1 none; 2 more than 12 digits; 3 fewer or not hexadecimal; 4 the table cannot be read.
int net_rarp_text(const char* mac_text, std::string* out);

// ---- Network drives --------------------------------------------------------------------------
// Mounts remote ("//server/share" or "server:/export") on the folder of drive letter (created
// under the mount base: MOXEL_DRIVE_MOUNTS, else /media/moxel), or unmounts that folder
// (remote NULL). The credentials go to the mount helper through a private file, never on a
// command line. Answers a Windows result code: 0 done, 1222 no way to mount on this machine,
// 53 bad network path, 1326 logon failure, 2250 not connected.
int net_drive_connect(char letter, const char* remote, const char* user, const char* password, bool force);
// The folder a letter's connection is mounted on.
std::string net_drive_folder(char letter);
// Tests put a stand-in for the mount call in place (NULL: the real one again).
using net_mount_call = int (*)(char letter, const char* remote, const char* user, const char* password, bool force);
void net_drive_connect_replace(net_mount_call call);
// Connections as the network-drive routines make them: "\\" in the remote becomes "/"; the user
// goes only with a name, the password only with a user. Windows codes as net_drive_connect.
int net_map_drive(const char* remote, const char* drive, const char* user, const char* password);
// The first letter from E: on that the drive table does not map and that connects ("e:" in
// letter_out, 3 bytes); the code of the last attempt, 0 when connected.
int net_map_next_free(const char* remote, const char* user, const char* password, char* letter_out);
int net_unmap_drive(const char* drive, bool force);
