// POSIX system queries (see system_info.h).
#include "platform/system_info.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace {

// Answers questions about the machine, its users and its network from system calls, /proc, /sys
// and files under /etc, and copies the answers into records or buffers that the caller owns. The
// queries are mostly independent of each other, with copy_text as the shared way to fill
// fixed-size text fields. The network queries also share g_network_missing, a switch that makes
// them fail as if there were no network. Message boxes become lines on standard error.
void copy_text(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t n = text != nullptr ? strnlen(text, size - 1) : 0;
    if (n) memcpy(out, text, n);
    out[n] = '\0';
}

// Cuts the line at its line ending. A line longer than size - 1 is returned in part, and an empty
// file counts as a failure, as a missing one does.
bool read_first_line(const char* path, char* out, size_t size) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) return false;
    bool ok = fgets(out, static_cast<int>(size), f) != nullptr;
    fclose(f);
    if (ok) out[strcspn(out, "\r\n")] = 0;
    return ok;
}

// A file that cannot be read gives 0, the same as a flag that is off, so callers cannot tell the
// two apart.
uint32_t read_flag(const char* path) {
    char line[32];
    if (!read_first_line(path, line, sizeof line)) return 0;
    return strtoul(line, nullptr, 10) != 0 ? 1u : 0u;
}

}  // namespace

// ---- Version ----------------------------------------------------------------------------------

bool sys_get_version(sys_version* out) {
    if (out == nullptr) return false;
    memset(out, 0, sizeof *out);
    struct utsname u;
    if (uname(&u) != 0) return false;
    char* p = u.release;
    // strtoul moves p to the first character it did not use, and the next number is read only when
    // a dot stands there. "5.15.0-91" gives 5, 15 and 0; "6.8" leaves build at 0 from the memset.
    out->major = static_cast<uint32_t>(strtoul(p, &p, 10));
    if (*p == '.') out->minor = static_cast<uint32_t>(strtoul(p + 1, &p, 10));
    if (*p == '.') out->build = static_cast<uint32_t>(strtoul(p + 1, &p, 10));
    // The name is optional: without this file or its PRETTY_NAME line it stays empty and the
    // function still succeeds.
    FILE* f = fopen("/etc/os-release", "r");
    if (f != nullptr) {
        char line[512];
        while (fgets(line, sizeof line, f) != nullptr) {
            if (strncmp(line, "PRETTY_NAME=", 12) != 0) continue;
            char* v = line + 12;
            v[strcspn(v, "\r\n")] = 0;
            size_t n = strlen(v);
            // Strips the quotes only when both ends carry the same mark. The length test keeps a
            // lone quote from being taken for both the opening and the closing one.
            if (n >= 2 && (v[0] == '"' || v[0] == '\'') && v[n - 1] == v[0]) {
                v[n - 1] = 0;
                ++v;
            }
            copy_text(out->name, sizeof out->name, v);
            break;
        }
        fclose(f);
    }
    return true;
}

// ---- Memory -----------------------------------------------------------------------------------

bool sys_get_memory(sys_memory* out) {
    if (out == nullptr) return false;
    memset(out, 0, sizeof *out);
    struct sysinfo si;
    if (sysinfo(&si) != 0) return false;
    // sysinfo counts in units of mem_unit bytes, so each figure is multiplied by it. A unit of 0
    // is taken as plain bytes.
    uint64_t unit = si.mem_unit != 0 ? si.mem_unit : 1;
    out->total_physical = static_cast<uint64_t>(si.totalram) * unit;
    out->available_physical = static_cast<uint64_t>(si.freeram) * unit;
    out->total_swap = static_cast<uint64_t>(si.totalswap) * unit;
    out->available_swap = static_cast<uint64_t>(si.freeswap) * unit;
    // Page cache that can be given back counts as available, as Windows counts its standby list.
    FILE* f = fopen("/proc/meminfo", "r");
    if (f != nullptr) {
        char line[256];
        while (fgets(line, sizeof line, f) != nullptr) {
            unsigned long long kb = 0;
            if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                // Replaces the free memory from sysinfo; on a system without this line the earlier
                // figure stands.
                out->available_physical = static_cast<uint64_t>(kb) * 1024u;
                break;
            }
        }
        fclose(f);
    }
    if (out->total_physical > 0) {
        // Available memory is capped at the total, because the unsigned subtraction would
        // otherwise wrap around. With 8000 in total and 6000 available, used is 2000 and the load
        // 25 percent, rounded down.
        uint64_t used = out->total_physical - (out->available_physical < out->total_physical
                                                   ? out->available_physical
                                                   : out->total_physical);
        out->load_percent = static_cast<uint32_t>(used * 100u / out->total_physical);
    }
    return true;
}

// Returns resident bytes, or a negative code: -3 when pid is not positive or its statm file cannot
// be opened, -4 when the content or the page size cannot be read.
int64_t sys_process_resident_bytes(int64_t pid) {
    if (pid <= 0) return -3;
    char path[64];
    snprintf(path, sizeof path, "/proc/%lld/statm", static_cast<long long>(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr) return -3;
    unsigned long long size = 0, resident = 0;
    // The second number in statm is the resident size in pages: 2500 pages of 4096 bytes make
    // 10240000 bytes.
    int got = fscanf(f, "%llu %llu", &size, &resident);
    fclose(f);
    if (got != 2) return -4;
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return -4;
    return static_cast<int64_t>(resident * static_cast<unsigned long long>(page));
}

// ---- Users and elevation ----------------------------------------------------------------------

bool sys_is_elevated() { return geteuid() == 0; }

// Root counts as a member at once. Otherwise the process's supplementary groups are looked up by
// name, so a group id without an entry in the group database is passed over.
bool sys_is_admin_member() {
    if (sys_is_elevated()) return true;
    // A size of 0 asks only for the number of groups, which sizes the array for the second call.
    // If that call fails, n is -1 and the loop below does not run.
    int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    gid_t* groups = static_cast<gid_t*>(malloc(sizeof(gid_t) * static_cast<size_t>(n)));
    if (groups == nullptr) return false;
    n = getgroups(n, groups);
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        struct group* g = getgrgid(groups[i]);
        if (g != nullptr && g->gr_name != nullptr)
            found = strcmp(g->gr_name, "sudo") == 0 || strcmp(g->gr_name, "wheel") == 0 ||
                    strcmp(g->gr_name, "admin") == 0;
    }
    free(groups);
    return found;
}

bool sys_user_name(char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    out[0] = 0;
    struct passwd* pw = getpwuid(geteuid());
    // USER is consulted only when the effective user id has no entry in the user database.
    const char* name = pw != nullptr ? pw->pw_name : getenv("USER");
    // A name that does not fit is refused rather than cut, since a shortened name could be that of
    // another user; out stays empty.
    if (name == nullptr || *name == 0 || strlen(name) >= size) return false;
    copy_text(out, size, name);
    return true;
}

bool sys_host_name(char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    char name[256];
    if (gethostname(name, sizeof name) != 0) return false;
    // gethostname need not terminate a name it had to cut, so the last byte is set before strlen
    // runs.
    name[sizeof name - 1] = 0;
    if (strlen(name) >= size) return false;
    copy_text(out, size, name);
    return true;
}

// Builds a SID in the form Samba uses for Unix accounts: S-1-22-1 and the user id, or S-1-22-2 and
// the group id, so user 1000 becomes S-1-22-1-1000. Users are looked up first, so a name that both
// a user and a group bear gives the user's SID.
bool sys_account_sid(const char* account, char* out, size_t size) {
    if (account == nullptr || *account == 0 || out == nullptr || size == 0) return false;
    int n = -1;
    if (struct passwd* pw = getpwnam(account))
        n = snprintf(out, size, "S-1-22-1-%u", static_cast<unsigned>(pw->pw_uid));
    else if (struct group* g = getgrnam(account))
        n = snprintf(out, size, "S-1-22-2-%u", static_cast<unsigned>(g->gr_gid));
    // snprintf returns the length the full text needs, so a result of size or more means it was
    // cut.
    return n > 0 && static_cast<size_t>(n) < size;
}

bool sys_program_path(char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    ssize_t n = readlink("/proc/self/exe", out, size);
    // readlink adds no terminator and cuts without notice. A result that fills the buffer may be
    // incomplete and leaves no room for the final zero, so it counts as a failure.
    if (n <= 0 || static_cast<size_t>(n) >= size) {
        out[0] = 0;
        return false;
    }
    out[n] = 0;
    return true;
}

std::string sys_program_folder() {
    char path[4096];
    if (!sys_program_path(path, sizeof path)) return "";
    std::string p = path;
    size_t slash = p.rfind('/');
    // Drops the last slash and what follows: /opt/tool/run gives /opt/tool.
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

// ---- Network ----------------------------------------------------------------------------------

namespace {
// Set only through sys_network_simulate_missing. sys_network_available reports this switch and
// does not look at the real network.
bool g_network_missing = false;
}

void sys_network_simulate_missing(bool missing) { g_network_missing = missing; }
bool sys_network_available() { return !g_network_missing; }

bool sys_get_network_params(sys_network_params* out) {
    if (out == nullptr || g_network_missing) return false;
    memset(out, 0, sizeof *out);
    if (!sys_host_name(out->host_name, sizeof out->host_name)) return false;
    int dns = 0;
    FILE* f = fopen("/etc/resolv.conf", "r");
    if (f != nullptr) {
        char line[512];
        while (fgets(line, sizeof line, f) != nullptr) {
            char word[32], value[256];
            if (sscanf(line, "%31s %255s", word, value) != 2) continue;
            // Takes the first three name servers and ignores further ones. For the domain, the
            // first domain or search line wins, and of a search list only its first entry is read.
            if (strcmp(word, "nameserver") == 0 && dns < 3)
                copy_text(out->dns[dns++], sizeof out->dns[0], value);
            else if ((strcmp(word, "domain") == 0 || strcmp(word, "search") == 0) && out->domain_name[0] == 0)
                copy_text(out->domain_name, sizeof out->domain_name, value);
        }
        fclose(f);
    }
    // Without a domain in resolv.conf, the part of the host name after its first dot is used:
    // web.example.org gives example.org.
    if (out->domain_name[0] == 0) {
        const char* dot = strchr(out->host_name, '.');
        if (dot != nullptr) copy_text(out->domain_name, sizeof out->domain_name, dot + 1);
    }
    out->routing_enabled = read_flag("/proc/sys/net/ipv4/ip_forward");
    out->proxy_enabled = read_flag("/proc/sys/net/ipv4/conf/all/proxy_arp");
    out->dns_enabled = dns > 0 ? 1u : 0u;
    return true;
}

namespace {

// Writes the gateway of the interface's default route. The zero address is put in first and stays
// when the table cannot be read or holds no such route.
void default_gateway(const char* interface, char* out, size_t size) {
    copy_text(out, size, "0.0.0.0");
    FILE* f = fopen("/proc/net/route", "r");
    if (f == nullptr) return;
    char line[512];
    while (fgets(line, sizeof line, f) != nullptr) {
        char name[64];
        unsigned long destination = 0, gateway = 0, flags = 0;
        // The table's heading line does not yield four values here, so it is skipped like a
        // malformed line.
        if (sscanf(line, "%63s %lx %lx %lx", name, &destination, &gateway, &flags) != 4) continue;
        // A destination of 0 marks the default route; the entry must also have flag bit 0x2 set
        // and belong to this interface.
        if (strcmp(name, interface) != 0 || destination != 0 || (flags & 0x2u) == 0) continue;
        struct in_addr a;
        a.s_addr = static_cast<in_addr_t>(gateway);  // the table prints the address as stored
        copy_text(out, size, inet_ntoa(a));
        break;
    }
    fclose(f);
}

// The wireless folder is checked first, because wireless interfaces commonly report the Ethernet
// hardware type as well and would otherwise come out as 6.
uint32_t adapter_type(const char* name, unsigned hatype) {
    char path[128];
    snprintf(path, sizeof path, "/sys/class/net/%s/wireless", name);
    struct stat st;
    if (stat(path, &st) == 0) return 71;
    if (hatype == ARPHRD_ETHER) return 6;
    if (hatype == ARPHRD_PPP) return 23;
    return 1;
}

}  // namespace

// Fills at most max records and returns the number of adapters found, which can be larger than
// max. With records null it only counts, so a caller can size its array first. Loopback is left
// out, and -1 means that the list could not be had.
int sys_list_adapters(sys_adapter* records, int max) {
    if (g_network_missing) return -1;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return -1;
    // Link-layer entries give the adapters; their IPv4 entries are matched by name.
    int count = 0;
    {
        // Collect in index order: repeatedly take the smallest index above the last one.
        unsigned last = 0;
        for (;;) {
            const struct ifaddrs* best = nullptr;
            unsigned best_index = 0;
            for (const struct ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
                if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET) continue;
                if (a->ifa_flags & IFF_LOOPBACK) continue;
                const struct sockaddr_ll* ll = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
                unsigned index = static_cast<unsigned>(ll->sll_ifindex);
                // Strictly above last, so each index is taken once even if it is listed twice:
                // entries 5, 2 and 3 come out as 2, 3 and 5. The loop ends when nothing larger is
                // left.
                if (index > last && (best == nullptr || index < best_index)) {
                    best = a;
                    best_index = index;
                }
            }
            if (best == nullptr) break;
            last = best_index;
            if (records != nullptr && count < max) {
                sys_adapter* r = &records[count];
                memset(r, 0, sizeof *r);
                const struct sockaddr_ll* ll = reinterpret_cast<const struct sockaddr_ll*>(best->ifa_addr);
                r->index = best_index;
                copy_text(r->name, sizeof r->name, best->ifa_name);
                copy_text(r->description, sizeof r->description, best->ifa_name);
                // An address too long for the record is stored with length 0. The next line also
                // limits the length to what sll_addr holds, so that memcpy stays inside both
                // arrays.
                r->hw_length = ll->sll_halen <= sizeof r->hw_address ? ll->sll_halen : 0;
                if (r->hw_length > sizeof ll->sll_addr) r->hw_length = sizeof ll->sll_addr;
                memcpy(r->hw_address, ll->sll_addr, r->hw_length);
                r->type = adapter_type(best->ifa_name, ll->sll_hatype);
                copy_text(r->ip_address, sizeof r->ip_address, "0.0.0.0");
                copy_text(r->ip_mask, sizeof r->ip_mask, "0.0.0.0");
                for (const struct ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
                    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
                    if (strcmp(a->ifa_name, best->ifa_name) != 0) continue;
                    char text[INET_ADDRSTRLEN];
                    const struct sockaddr_in* in = reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr);
                    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) copy_text(r->ip_address, sizeof r->ip_address, text);
                    if (a->ifa_netmask != nullptr) {
                        const struct sockaddr_in* m = reinterpret_cast<const struct sockaddr_in*>(a->ifa_netmask);
                        if (inet_ntop(AF_INET, &m->sin_addr, text, sizeof text)) copy_text(r->ip_mask, sizeof r->ip_mask, text);
                    }
                    // Only the first IPv4 address of an adapter is reported. One without any keeps
                    // the zero address and mask set above.
                    break;
                }
                default_gateway(best->ifa_name, r->gateway, sizeof r->gateway);
            }
            ++count;
        }
    }
    // best and the pointers derived from it point into this list, so it is freed only after the
    // records are filled.
    freeifaddrs(list);
    return count;
}

// ---- Messages ---------------------------------------------------------------------------------

int sys_message_box(const char* caption, const char* text) {
    term_stream* err = term_stream_get(TERM_STDERR);
    if (caption != nullptr && *caption != 0) {
        term_puts(err, caption);
        term_puts(err, ": ");
    }
    term_puts(err, text != nullptr ? text : "");
    term_puts(err, "\n");
    return 1;
}
