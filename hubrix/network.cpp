// Network information: host and DNS parameters, adapters by position, DHCP release and renewal,
// ARP lookups, address texts and tests, network drives. The adapter and lease data, the ARP table
// and the mounts are the shared routines of lib/system.h and lib/network.h.
#include <arpa/inet.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/dates.h"
#include "lib/digest.h"
#include "lib/network.h"
#include "lib/system.h"
#include "platform/system_info.h"

namespace hubrix {

namespace {

bool g_loaded = false;

bool empty(const char* s) { return !s || !*s; }
BSTR text_or_null(const char* s) { return empty(s) ? nullptr : bstr_of(s); }

BSTR param(int which) {
    if (!g_loaded) return nullptr;
    network_params p;
    if (get_network_params(&p) != 0) return nullptr;
    const char* fields[] = {p.host_name, p.domain_name, p.dns1, p.dns2};
    BSTR r = text_or_null(fields[which]);
    free_network_params(&p);
    return r;
}

// The record of one adapter position; false when not loaded or the query fails.
struct adapter {
    adapter_info rec = {};
    bool ok = false;
    explicit adapter(int32_t position) {
        if (g_loaded) ok = get_adapter_info(&rec, static_cast<int16_t>(position), 1) == 0;
    }
    ~adapter() {
        if (ok) free_adapter_info(&rec);
    }
};

BSTR adapter_text(int32_t position, char* adapter_info::*field) {
    adapter a(position);
    return a.ok ? text_or_null(a.rec.*field) : nullptr;
}

double lease_date(int32_t seconds) { return seconds == 0 ? 0 : time_t_to_ole_date(seconds); }

// The IPv4 text test: strict (numbers 0..255 only) or lenient ("?" and "*" allowed, no range).
bool ipv4_syntax(const char* text, bool lenient) {
    if (!text) return false;
    size_t len = strlen(text);
    if (len == 0 || len > 16) return false;
    int dots = 0, digits = 0, chars = 0, value = 0;
    for (size_t i = 0; i < len; i++) {
        char c = text[i];
        if (isdigit(static_cast<unsigned char>(c))) {
            if (++digits > 3) return false;
            value = value * 10 + (c - '0');
            chars++;
        } else if (lenient && (c == '?' || c == '*')) {
            chars++;
        } else if (c == '.') {
            if (chars == 0 || ++dots > 3) return false;
            if (!lenient && value > 255) return false;
            digits = chars = value = 0;
        } else {
            return false;
        }
    }
    return dots == 3 && chars > 0 && (lenient || value <= 255);
}

std::vector<std::string> split_dots(const char* text) {
    std::vector<std::string> out(1);
    for (const char* p = text; *p; p++) {
        if (*p == '.') out.emplace_back();
        else out.back() += *p;
    }
    return out;
}

bool same_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// One component of IPMatch: equality, "*", or the three-place rule for short components.
bool component_match(const std::string& pattern, const std::string& address) {
    if (same_nocase(pattern, address) || pattern == "*") return true;
    if (pattern.empty() || pattern.size() > 5) return false;
    auto prepare = [](std::string s) {
        s = s.substr(0, 4);
        size_t a = s.find_first_not_of('.'), b = s.find_last_not_of('.');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    std::string p = prepare(pattern), a = prepare(address);
    int n = static_cast<int>(p.size());
    char pf[3] = {' ', ' ', ' '}, af[3] = {' ', ' ', ' '};
    for (size_t i = 0; i < 3 && i < p.size(); i++) pf[i] = p[i];
    for (size_t i = 0; i < 3 && i < a.size(); i++) af[i] = a[i];
    bool star_first = !p.empty() && p[0] == '*';
    bool has_star = p.find('*') != std::string::npos;
    auto right_align = [](char* f) {
        std::string t;
        for (int i = 0; i < 3; i++)
            if (f[i] != ' ') t += f[i];
        std::string r = std::string(3 - t.size(), ' ') + t;
        memcpy(f, r.data(), 3);
    };
    if (star_first || !has_star) {
        right_align(pf);
        right_align(af);
    }
    if (star_first) {
        int count = 0;
        for (int i = 0; i < 3; i++)
            if (pf[i] != ' ' && pf[i] != '*' && (pf[i] == af[i] || (pf[i] == '?' && af[i] != ' '))) count++;
        return count == n - 1;
    }
    const char* counted = has_star ? pf : af;
    int f = 0;
    for (int i = 0; i < 3; i++)
        if (isdigit(static_cast<unsigned char>(counted[i])) || counted[i] == '?') f++;
    int score = 0;
    for (int i = 0; i < 3; i++) {
        if (pf[i] == ' ') continue;
        if ((pf[i] == '?' && af[i] != ' ') || pf[i] == af[i]) {
            score++;
        } else if (pf[i] == '*') {
            if (score > 0) return true;
            f = i + 1;
        } else {
            score--;
        }
    }
    return score == f;
}

char first_letter(const char* drive) {
    if (!drive) return 0;
    while (*drive == ' ' || *drive == '\t') drive++;
    return *drive;
}

std::string native_remote(const char* remote) {
    std::string r = remote;
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

// Credentials as the connection gets them: both, the user alone, or neither.
void credentials(const char* user, const char* password, const char** u, const char** p) {
    *u = empty(user) ? nullptr : user;
    *p = *u && !empty(password) ? password : nullptr;
}

}  // namespace

int16_t LoadIPHLPAPI(void) {
    if (g_loaded) return 1;
    int16_t r = ::LoadIPHLPAPI();
    if (r != 0 && r != 1) return r;
    g_loaded = true;
    return 0;
}

BSTR GetHostName(void) { return param(0); }
BSTR GetDomainName(void) { return param(1); }
BSTR GetPrimaryDNS(void) { return param(2); }
BSTR GetSecondaryDNS(void) { return param(3); }

int32_t GetAdapterCount(void) {
    adapter a(0);
    return a.ok ? a.rec.adapter_count : 0;
}

BSTR GetMACAddress(int32_t adapter_position, int32_t format_flag) {
    return adapter_text(adapter_position, flag_set(format_flag) ? &adapter_info::dashed_mac : &adapter_info::mac);
}
BSTR GetIPAddress(int32_t p) { return adapter_text(p, &adapter_info::ip_address); }
BSTR GetIPSubnetMask(int32_t p) { return adapter_text(p, &adapter_info::ip_mask); }
BSTR GetIPGateway(int32_t p) { return adapter_text(p, &adapter_info::gateway); }
BSTR GetAdapterGUID(int32_t p) { return adapter_text(p, &adapter_info::adapter_name); }
BSTR GetAdapterDHCPName(int32_t p) { return adapter_text(p, &adapter_info::dhcp_server); }
BSTR GetAdapterDescription(int32_t p) { return adapter_text(p, &adapter_info::description); }
BSTR GetAdapterPrimaryWINS(int32_t p) { return adapter_text(p, &adapter_info::primary_wins); }
BSTR GetAdapterSecondaryWINS(int32_t p) { return adapter_text(p, &adapter_info::secondary_wins); }

double GetAdapterDHCPLeaseStart(int32_t p) {
    adapter a(p);
    return a.ok ? lease_date(a.rec.lease_obtained) : 0;
}
double GetAdapterDHCPLeaseEnd(int32_t p) {
    adapter a(p);
    return a.ok ? lease_date(a.rec.lease_expires) : 0;
}
VARIANT_BOOL GetAdapterDHCPEnabled(int32_t p) {
    adapter a(p);
    return vb_bool(a.ok && a.rec.dhcp_enabled);
}
int32_t GetAdapterType(int32_t p) {
    adapter a(p);
    return a.ok ? a.rec.adapter_type : 0;
}

namespace {
VARIANT_BOOL dhcp_call(int32_t interface_index, int32_t* error_out, bool release) {
    auto fail = [&](int32_t code) {
        if (error_out) *error_out = code;
        return VB_FALSE;
    };
    if (error_out) *error_out = 0;
    if (!sys_network_available()) return fail(1);
    int n = sys_list_adapters(nullptr, 0);
    if (n < 0) return fail(8);
    if (n == 0) return fail(6);
    std::vector<sys_adapter> list(static_cast<size_t>(n));
    n = sys_list_adapters(list.data(), n);
    const sys_adapter* found = nullptr;
    for (int i = 0; i < n && i < static_cast<int>(list.size()); i++)
        if (list[i].index == static_cast<uint32_t>(static_cast<uint16_t>(interface_index))) found = &list[i];
    if (!found) return fail(7);
    int rc = net_dhcp_client(found->name, release);
    if (rc == 1) return fail(3);  // no DHCP client to do it
    if (rc != 0) return fail(5);
    return VB_TRUE;
}
}  // namespace

VARIANT_BOOL ReleaseIPAddress(int32_t interface_index, int32_t* error_out) { return dhcp_call(interface_index, error_out, true); }
VARIANT_BOOL RenewIPAddress(int32_t interface_index, int32_t* error_out) { return dhcp_call(interface_index, error_out, false); }

BSTR Arp(const char* ipv4_text, const char* separator_text, int32_t* error_out) {
    if (empty(ipv4_text)) {
        if (error_out) *error_out = 0;
        return nullptr;
    }
    unsigned char mac[6];
    int rc = net_arp_resolve(inet_addr(ipv4_text), mac);
    if (rc != 0) {
        if (error_out && rc >= 2) *error_out = rc;
        return nullptr;
    }
    std::string out;
    char pair[4];
    for (int i = 0; i < 6; i++) {
        if (i > 0 && !empty(separator_text)) out += separator_text[0];
        snprintf(pair, sizeof pair, "%2.2x", mac[i]);
        out += pair;
    }
    return bstr_of(out.c_str());
}

BSTR RArp(const char* mac_text, int32_t* error_out) {
    auto fail = [&](int32_t code) -> BSTR {
        if (error_out) *error_out = code;
        return nullptr;
    };
    if (error_out) *error_out = 4;
    if (empty(mac_text)) return nullptr;
    std::string hex;
    for (const char* p = mac_text; *p; p++)
        if (*p != '-') hex += *p;
    if (hex.size() > 12) return fail(2);
    if (hex.size() < 12) return fail(3);
    unsigned char mac[6];
    for (int i = 0; i < 6; i++) {
        if (!isxdigit(static_cast<unsigned char>(hex[2 * i])) || !isxdigit(static_cast<unsigned char>(hex[2 * i + 1]))) return fail(3);
        mac[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    std::vector<arp_entry> table;
    if (!net_arp_table(&table)) return fail(4);
    for (const auto& e : table) {
        if ((e.type == 3 || e.type == 4) && memcmp(e.mac, mac, 6) == 0) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(&e.address);
            char out[20];
            snprintf(out, sizeof out, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
            if (error_out) *error_out = 0;
            return bstr_of(out);
        }
    }
    return fail(1);
}

double IPToLong(const char* dotted_quad_text) {
    if (empty(dotted_quad_text)) return 0;
    return static_cast<double>(static_cast<int32_t>(ip_to_long(dotted_quad_text)));
}

BSTR LongToIP(double value) {
    int64_t v = std::isfinite(value) && std::fabs(value) < 9.2e18 ? static_cast<int64_t>(value) : 0;
    uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(v));
    char out[20];
    snprintf(out, sizeof out, "%i.%i.%i.%i", static_cast<int>(u >> 24), static_cast<int>((u >> 16) & 255),
             static_cast<int>((u >> 8) & 255), static_cast<int>(u & 255));
    return bstr_of(out);
}

VARIANT_BOOL IsIPAddress(const char* text) { return vb_bool(ipv4_syntax(text, false)); }

VARIANT_BOOL IsFormattedMACAddress(const char* text) {
    if (!text || strlen(text) != 17) return VB_FALSE;
    for (int i = 0; i < 17; i++) {
        bool dash = i % 3 == 2;
        if (dash ? text[i] != '-' : !isxdigit(static_cast<unsigned char>(text[i]))) return VB_FALSE;
    }
    return VB_TRUE;
}

VARIANT_BOOL MatchCIDR(const char* block_text, const char* address_text) {
    // Both sides must be real addresses: a malformed text matches nothing (an allow-list must not
    // let it through as 0.0.0.0).
    if (!ipv4_syntax(address_text, false) || empty(block_text)) return VB_FALSE;
    const char* slash = strchr(block_text, '/');
    if (!slash || slash - block_text < 1 || slash - block_text > 14) return VB_FALSE;
    std::string base(block_text, static_cast<size_t>(slash - block_text));
    while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.pop_back();
    if (!ipv4_syntax(base.c_str(), false)) return VB_FALSE;
    const char* n_text = slash + 1;
    if (!*n_text) return VB_FALSE;
    for (const char* p = n_text; *p; p++)
        if (!isdigit(static_cast<unsigned char>(*p))) return VB_FALSE;
    int n = strlen(n_text) > 2 ? 99 : atoi(n_text);
    if (n < 1 || n > 32) return VB_FALSE;
    uint32_t mask = n == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> n);
    return vb_bool((ip_to_long(address_text) & mask) == (ip_to_long(base.c_str()) & mask));
}

VARIANT_BOOL IPMatch(const char* pattern_text, const char* address_text) {
    if (empty(pattern_text) || empty(address_text)) return VB_FALSE;
    std::vector<std::string> p = split_dots(pattern_text), a = split_dots(address_text);
    if (a.size() != 4 || p.empty() || p.size() > 4) return VB_FALSE;
    for (size_t i = 0; i < p.size(); i++)
        if (!component_match(p[i], a[i])) return VB_FALSE;
    return VB_TRUE;
}

int32_t MapNetworkDrive(const char* remote_share, const char* local_drive, const char* user, const char* password,
                        const char*, int32_t, int32_t) {
    if (empty(remote_share) || empty(local_drive)) return 0;
    const char *u, *p;
    credentials(user, password, &u, &p);
    return net_drive_connect(local_drive[0], native_remote(remote_share).c_str(), u, p, false) == 0 ? 1 : 0;
}

BSTR MapNextFreeNetworkDrive(const char* remote_share, const char* user, const char* password, int32_t* error_out,
                             int32_t, int32_t) {
    if (empty(remote_share)) return nullptr;
    const char *u, *p;
    credentials(user, password, &u, &p);
    std::string remote = native_remote(remote_share);
    for (char letter = 'e'; letter <= 'z'; letter++) {
        int rc = net_drive_connect(letter, remote.c_str(), u, p, false);
        if (error_out) *error_out = rc;
        if (rc == 0) return bstr_of((std::string(1, letter) + ":").c_str());
        if (rc == 53 || rc == 86 || rc == 1219 || rc == 1326 || rc == 1909 || rc == 1222) return nullptr;
    }
    return nullptr;
}

int32_t UnMapNetworkDrive(const char* drive, int32_t, int32_t force_flag) {
    char letter = first_letter(drive);
    if (!letter) return 1200;
    return net_drive_connect(letter, nullptr, nullptr, nullptr, flag_set(force_flag));
}

// No mail client to hand the message to: a failure, never reported as sent.
VARIANT_BOOL MapiSend(intptr_t, const char*, const char*, const char*) { return VB_FALSE; }

}  // namespace hubrix
