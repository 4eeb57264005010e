// DHCP leases and client, the ARP table and network drive mounts (see network.h).
#include "lib/network.h"

#include "platform/filesystem.h"
#include "platform/system_info.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "platform/process.h"

namespace {

// "2 2023/01/04 10:00:00" (UTC) or "epoch 1672826400" of a dhclient lease line.
int64_t lease_time(const std::string& rest) {
    // The date form splits into weekday, date and time, and the weekday is ignored. Missing parts
    // stay empty, so the parsing below fails and the answer is 0.
    std::istringstream in(rest);
    std::string a, b, c;
    in >> a >> b >> c;
    if (a == "epoch") return strtoll(b.c_str(), nullptr, 10);
    struct tm t = {};
    if (sscanf(b.c_str(), "%d/%d/%d", &t.tm_year, &t.tm_mon, &t.tm_mday) != 3) return 0;
    if (sscanf(c.c_str(), "%d:%d:%d", &t.tm_hour, &t.tm_min, &t.tm_sec) != 3) return 0;
    // struct tm counts years from 1900 and months from 0, so 2023/01/04 is stored as 123, 0 and 4.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC; mktime would shift the result by the local time zone.
    return static_cast<int64_t>(timegm(&t));
}

// Reads the file as a sequence of lease blocks and judges each one at its closing brace, so a
// block cut off before that is ignored. best and found are carried from file to file by
// net_dhcp_lease, which makes the latest expiry win across all of them.
void scan_lease_file(const std::string& file, const char* ifname, dhcp_lease* best, bool* found) {
    std::ifstream in(file);
    std::string line, iface;
    dhcp_lease cur;
    int64_t lease_seconds = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        size_t s = line.find_first_not_of(" \t");
        if (s == std::string::npos) continue;
        line = line.substr(s);
        while (!line.empty() && (line.back() == ';' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.rfind("lease", 0) == 0 && line.find('{') != std::string::npos) {
            inside = true;
            iface.clear();
            // Starts each block from empty values, so that nothing from the previous lease leaks
            // into one with fewer lines.
            cur = dhcp_lease();
            lease_seconds = 0;
        } else if (!inside) {
            continue;
        } else if (line == "}") {
            inside = false;
            // Without a start time it is worked out from the end: expiry 1672826400 with a lease
            // time of 86400 gives 1672740000. This waits for the brace because the two lines may
            // come in either order.
            if (cur.obtained == 0 && cur.expires > lease_seconds && lease_seconds > 0) cur.obtained = cur.expires - lease_seconds;
            // With equal expiry times the later block replaces the earlier one.
            if (iface == ifname && (!*found || cur.expires >= best->expires)) {
                *best = cur;
                *found = true;
            }
        } else if (line.rfind("interface ", 0) == 0) {
            iface = line.substr(10);
            if (iface.size() >= 2 && iface.front() == '"') iface = iface.substr(1, iface.size() - 2);
        } else if (line.rfind("option dhcp-server-identifier ", 0) == 0) {
            // The offset is the length of the matched prefix, here 30; the branches around it
            // follow the same pattern.
            cur.server = line.substr(30);
        } else if (line.rfind("option dhcp-lease-time ", 0) == 0) {
            lease_seconds = strtoll(line.c_str() + 23, nullptr, 10);
        } else if (line.rfind("expire ", 0) == 0) {
            cur.expires = lease_time(line.substr(7));
        } else if (line.rfind("starts ", 0) == 0) {  // dhcpd's form, kept by some clients too
            cur.obtained = lease_time(line.substr(7));
        }
    }
}

// Answers 0 when the client ends successfully, 1 when there is none or it cannot be started, and 2
// when it reports failure. net_dhcp_by_index relies on 1 being distinct.
int real_dhcp_client(const char* ifname, bool release) {
    const char* client = nullptr;
    for (const char* p : {"/usr/sbin/dhclient", "/sbin/dhclient"})
        if (access(p, X_OK) == 0) client = p;
    if (!client) return 1;
    // argv needs writable character pointers, so the arguments live in local strings that outlast
    // the wait. "-r" releases the lease, while "-1" makes dhclient try once and give up instead of
    // staying in the background without one.
    std::string prog = client, flag = release ? "-r" : "-1", name = ifname;
    char* argv[] = {prog.data(), flag.data(), name.data(), nullptr};
    proc_child child;
    if (proc_start(argv, nullptr, 0, &child) != 0) return 1;
    return proc_wait(&child) == 0 ? 0 : 2;
}
int (*g_dhcp_client)(const char*, bool) = real_dhcp_client;

std::string mount_base() {
    const char* b = getenv("MOXEL_DRIVE_MOUNTS");
    return b && *b ? b : "/media/moxel";
}

// A null remote means unmount, otherwise the share is mounted on the letter's folder. The result
// is 0 or a numeric error code, which net_map_next_free uses to decide whether to go on.
int real_mount(char letter, const char* remote, const char* user, const char* password, bool force) {
    std::string folder = net_drive_folder(letter);
    if (!remote) {
        if (umount2(folder.c_str(), force ? MNT_FORCE : 0) == 0) return 0;
        // EINVAL (not a mount point) and ENOENT (no such folder) mean there was nothing to
        // unmount; they get a code of their own, apart from failures such as a busy mount.
        return errno == EINVAL || errno == ENOENT ? 2250 : 1222;
    }
    // Two leading slashes select CIFS, as in "//server/share"; anything else, such as
    // "server:/export", goes to the NFS helper, where user and password are not used.
    bool cifs = remote[0] == '/' && remote[1] == '/';
    const char* helper = cifs ? "/sbin/mount.cifs" : "/sbin/mount.nfs";
    if (access(helper, X_OK) != 0) return 1222;
    // The results are ignored because the folders usually exist already; if one cannot be made,
    // the helper fails on it.
    mkdir(mount_base().c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    std::string options = "rw";
    std::string cred_file;
    if (cifs && user && *user) {
        // The credentials file is private to us and removed once the helper has read it.
        char tmpl[] = "/tmp/moxel_cred_XXXXXX";
        // mkstemp creates the file readable by its owner alone, and passing only its path keeps
        // the password out of the helper's argument list.
        int fd = mkstemp(tmpl);
        if (fd < 0) return 1222;
        std::string text = std::string("username=") + user + "\n";
        if (password && *password) text += std::string("password=") + password + "\n";
        // A short write counts as failure, since the helper would otherwise read cut-off
        // credentials.
        bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        cred_file = tmpl;
        if (!ok) {
            unlink(tmpl);
            return 1222;
        }
        options += ",credentials=" + cred_file;
    } else if (cifs) {
        options += ",guest";
    }
    std::string prog = helper, src = remote, o = "-o";
    char* argv[] = {prog.data(), src.data(), folder.data(), o.data(), options.data(), nullptr};
    proc_child child;
    int rc = proc_start(argv, nullptr, PROC_CAPTURE_OUTPUT, &child);
    int status = rc == 0 ? proc_wait(&child) : -1;
    if (rc == 0) proc_close_fd(&child.output_fd);
    // Must stay after proc_wait, as the helper reads the file while it runs; it is also removed
    // when the helper could not be started.
    if (!cred_file.empty()) unlink(cred_file.c_str());
    if (rc != 0) return 1222;
    if (status == 0) return 0;
    // Removes the now unused mount folder; rmdir leaves a folder with contents alone.
    rmdir(folder.c_str());
    return status == 32 ? 53 : 1326;
}
net_mount_call g_mount = real_mount;

}  // namespace

bool net_dhcp_lease(const char* interface_name, dhcp_lease* out) {
    if (!interface_name || !*interface_name || !out) return false;
    *out = dhcp_lease();
    std::vector<std::string> dirs;
    const char* env = getenv("MOXEL_DHCP_LEASES");
    // The environment variable replaces both standard folders rather than adding to them.
    if (env && *env) dirs.push_back(env);
    else dirs = {"/var/lib/dhcp", "/var/lib/dhclient"};
    bool found = false;
    for (const auto& d : dirs) {
        DIR* dir = opendir(d.c_str());
        if (!dir) continue;
        while (struct dirent* e = readdir(dir)) {
            std::string n = e->d_name;
            // Takes names that end in "leases" with something before it, such as "dhclient.leases"
            // or "dhclient-eth0.leases". A backup ending in "~" is passed over.
            if (n.size() > 6 && n.compare(n.size() - 6, 6, "leases") == 0) scan_lease_file(d + "/" + n, interface_name, out, &found);
        }
        closedir(dir);
    }
    return found;
}

int net_dhcp_client(const char* interface_name, bool release) {
    if (!interface_name || !*interface_name) return 2;
    return g_dhcp_client(interface_name, release);
}
// NULL puts the real client back.
void net_dhcp_client_replace(int (*client)(const char*, bool)) { g_dhcp_client = client ? client : real_dhcp_client; }

// Fails only when the table cannot be opened; lines that do not parse are skipped, so an empty
// result with true means no usable entries.
bool net_arp_table(std::vector<arp_entry>* out) {
    out->clear();
    std::ifstream in("/proc/net/arp");
    if (!in) return false;
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        char ip[64], hw[64], dev[64];
        unsigned type, flags;
        char mask[64];
        // Each width of 63 leaves room for the terminating zero in the 64-byte buffers.
        if (sscanf(line.c_str(), "%63s 0x%x 0x%x %63s %63s %63s", ip, &type, &flags, hw, mask, dev) != 6) continue;
        if (!(flags & 0x2)) continue;  // incomplete: no answer yet
        arp_entry e;
        unsigned m[6];
        if (sscanf(hw, "%x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6) continue;
        for (int i = 0; i < 6; i++) e.mac[i] = static_cast<unsigned char>(m[i]);
        e.address = inet_addr(ip);
        // Flag 0x4 marks a permanent entry in Linux's ARP flags: 0x6 gives type 4, 0x2 gives type
        // 3.
        e.type = (flags & 0x4) ? 4 : 3;
        e.device = dev;
        out->push_back(e);
    }
    return true;
}

// Looks the address up in the kernel's table, prompts the kernel once if it is missing and then
// polls. The address is in network byte order, as inet_addr delivers it; mac is written only on
// success.
int net_arp_resolve(uint32_t address, unsigned char mac[6]) {
    // INADDR_NONE is what inet_addr returns for malformed text, so bad input from net_arp_text
    // ends here with 87.
    if (address == INADDR_NONE || address == 0) return 87;
    std::vector<arp_entry> table;
    for (int attempt = 0; attempt < 20; attempt++) {
        if (net_arp_table(&table))
            for (const auto& e : table)
                if (e.address == address) {
                    memcpy(mac, e.mac, 6);
                    return 0;
                }
        if (attempt == 0) {
            // One datagram to the discard port makes the kernel ask who has the address.
            int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (s >= 0) {
                sockaddr_in to = {};
                to.sin_family = AF_INET;
                to.sin_port = htons(9);
                to.sin_addr.s_addr = address;
                // Its result does not matter: the attempt to send is what starts the address
                // query, and the loop sees the outcome in the table.
                sendto(s, "", 0, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
                close(s);
            }
        }
        // Twenty rounds of 50 ms give the neighbour about one second to answer before 67 is
        // returned.
        usleep(50000);
    }
    return 67;
}

std::string net_drive_folder(char letter) {
    // Capitals are folded so that 'E' and 'e' lead to the same folder when mounting and
    // unmounting.
    char l = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    return mount_base() + "/" + std::string(1, l);
}

int net_drive_connect(char letter, const char* remote, const char* user, const char* password, bool force) {
    // Checked before the call through g_mount, so a replacement also receives nothing but ASCII
    // letters.
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) return 1200;
    return g_mount(letter, remote, user, password, force);
}
void net_drive_connect_replace(net_mount_call call) { g_mount = call ? call : real_mount; }

int net_arp_text(const char* ipv4, char separator, std::string* out) {
    out->clear();
    // Empty input is not an error: the answer is 0 with empty text.
    if (!ipv4 || !*ipv4) return 0;
    unsigned char mac[6];
    int rc = net_arp_resolve(inet_addr(ipv4), mac);
    if (rc != 0) return rc;
    char pair[4];
    for (int i = 0; i < 6; i++) {
        // No separator goes before the first pair, and a separator of 0 is left out altogether:
        // 00, 1a, 2b become "00:1a:2b" with ':' and "001a2b" with 0.
        if (i > 0 && separator) *out += separator;
        snprintf(pair, sizeof pair, "%2.2x", mac[i]);
        *out += pair;
    }
    return 0;
}

// Answers 0 when found, 1 when no entry matches, 2 for too many characters, 3 for too few or a
// non-hex one, and 4 when the table cannot be read.
int net_rarp_text(const char* mac_text, std::string* out) {
    out->clear();
    std::string hex;
    for (const char* p = mac_text ? mac_text : ""; *p; p++)
        if (*p != '-') hex += *p;
    if (hex.size() > 12) return 2;
    if (hex.size() < 12) return 3;
    unsigned char mac[6];
    for (int i = 0; i < 6; i++) {
        // Both digits are tested first because strtol would also accept blanks, signs or a "0x"
        // prefix.
        if (!isxdigit(static_cast<unsigned char>(hex[2 * i])) || !isxdigit(static_cast<unsigned char>(hex[2 * i + 1]))) return 3;
        mac[i] = static_cast<unsigned char>(strtol(hex.substr(2 * i, 2).c_str(), nullptr, 16));
    }
    std::vector<arp_entry> table;
    if (!net_arp_table(&table)) return 4;
    for (const auto& e : table) {
        if ((e.type == 3 || e.type == 4) && memcmp(e.mac, mac, 6) == 0) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(&e.address);
            char text[20];
            snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
            *out = text;
            return 0;
        }
    }
    return 1;
}

int net_dhcp_by_index(uint32_t interface_index, bool release) {
    if (!sys_network_available()) return 1;
    // The first call asks for the count alone and the second fills the list. The loop is bounded
    // by both the new count and the list's size, in case the number of adapters changed in
    // between.
    int n = sys_list_adapters(nullptr, 0);
    if (n < 0) return 8;
    if (n == 0) return 6;
    std::vector<sys_adapter> list(static_cast<size_t>(n));
    n = sys_list_adapters(list.data(), n);
    const sys_adapter* found = nullptr;
    for (int i = 0; i < n && i < static_cast<int>(list.size()); i++)
        if (list[i].index == interface_index) found = &list[i];
    if (!found) return 7;
    int rc = net_dhcp_client(found->name, release);
    // The client's codes are mapped onto this function's own, where 1 already means that no
    // network is available.
    if (rc == 1) return 3;  // no DHCP client to do it
    return rc == 0 ? 0 : 5;
}

namespace {

std::string native_remote(const char* remote) {
    std::string r = remote;
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

// Credentials as the connection gets them: both, the user alone, or neither.
void credentials(const char* user, const char* password, const char** u, const char** p) {
    *u = user && *user ? user : nullptr;
    *p = *u && password && *password ? password : nullptr;
}

}  // namespace

int net_map_drive(const char* remote, const char* drive, const char* user, const char* password) {
    if (!remote || !*remote || !drive || !*drive) return 1200;
    const char *u, *p;
    credentials(user, password, &u, &p);
    // Only the first character of drive counts, so "x" and "x:" are equivalent.
    return net_drive_connect(drive[0], native_remote(remote).c_str(), u, p, false);
}

// Tries the letters from e to z and writes the chosen one as "x:" with a terminating zero, so
// letter_out needs room for three characters. It is an empty text on every failure.
int net_map_next_free(const char* remote, const char* user, const char* password, char* letter_out) {
    letter_out[0] = 0;
    if (!remote || !*remote) return 1200;
    const char *u, *p;
    credentials(user, password, &u, &p);
    std::string r = native_remote(remote);
    // Remains the answer when every letter is already mapped and no connection is tried.
    int rc = 1222;
    for (char letter = 'e'; letter <= 'z'; letter++) {
        char root[4096];
        // A letter the drive table already maps is not free.
        if (fs_drive_root(static_cast<char>(letter - 'a' + 'A'), root, sizeof root)) continue;
        rc = net_drive_connect(letter, r.c_str(), u, p, false);
        if (rc == 0) {
            letter_out[0] = letter;
            letter_out[1] = ':';
            letter_out[2] = 0;
            return 0;
        }
        // These codes end the search at once; other failures move on to the next letter.
        // real_mount yields only 53, 1222 and 1326 as failures here, so with it the first unmapped
        // letter decides the result.
        if (rc == 53 || rc == 86 || rc == 1219 || rc == 1326 || rc == 1909 || rc == 1222) return rc;
    }
    return rc;
}

int net_unmap_drive(const char* drive, bool force) {
    while (drive && (*drive == ' ' || *drive == '\t')) drive++;
    if (!drive || !*drive) return 1200;
    // The null remote is what tells the mount call to disconnect.
    return net_drive_connect(*drive, nullptr, nullptr, nullptr, force);
}
