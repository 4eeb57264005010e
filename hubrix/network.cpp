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
#include "lib/ipmatch.h"
#include "lib/network.h"
#include "lib/system.h"
#include "platform/system_info.h"

namespace hubrix {

namespace {

// Set by LoadIPHLPAPI and not reset afterwards. Until then the host, DNS and adapter queries give
// NULL or 0; the DHCP, ARP, address and drive exports do not look at it.
bool g_loaded = false;

bool empty(const char* s) { return !s || !*s; }
// An empty field becomes NULL, so callers have one form of "no value" to test for.
BSTR text_or_null(const char* s) { return empty(s) ? nullptr : bstr_of(s); }

BSTR param(int which) {
    if (!g_loaded) return nullptr;
    network_params p;
    if (get_network_params(&p) != 0) return nullptr;
    // The order here is what the numbers 0 to 3 passed by the four exports below refer to.
    const char* fields[] = {p.host_name, p.domain_name, p.dns1, p.dns2};
    // The BSTR has to be made before the parameters it is read from are freed.
    BSTR r = text_or_null(fields[which]);
    free_network_params(&p);
    return r;
}

// The record of one adapter position; false when not loaded or the query fails.
struct adapter {
    adapter_info rec = {};
    // True when rec was filled and must be freed. Readers test it before they use a field.
    bool ok = false;
    // The position is cut to 16 bits, so 65536 asks for adapter 0.
    explicit adapter(int32_t position) {
        if (g_loaded) ok = get_adapter_info(&rec, static_cast<int16_t>(position), 1) == 0;
    }
    // Frees the record at the end of the scope. A copy of this struct would free it a second time,
    // so it is used as a local variable and not passed around by value.
    ~adapter() {
        if (ok) free_adapter_info(&rec);
    }
};

BSTR adapter_text(int32_t position, char* adapter_info::*field) {
    adapter a(position);
    // The text is copied into a BSTR before the local record is destroyed on return.
    return a.ok ? text_or_null(a.rec.*field) : nullptr;
}

// Zero means that no lease time is known and stays 0 instead of becoming a date around the start
// of 1970.
double lease_date(int32_t seconds) { return seconds == 0 ? 0 : time_t_to_ole_date(seconds); }

}  // namespace

int16_t LoadIPHLPAPI(void) {
    if (g_loaded) return 1;
    // The :: picks the global routine of the same name; without it this function would call
    // itself.
    int16_t r = ::LoadIPHLPAPI();
    // Both 0 and 1 from the global routine count as loaded. Other codes are passed on and leave
    // the flag unset, so a later call tries again. The caller sees 0 on the first success and 1
    // from then on.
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
    // The total is read from the record of position 0, so it is 0 whenever that one query fails.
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
    // This takes an interface index, not the adapter position used by the queries above, and keeps
    // its low 16 bits.
    int rc = net_dhcp_by_index(static_cast<uint16_t>(interface_index), release);
    if (error_out) *error_out = rc;
    return vb_bool(rc == 0);
}
}  // namespace

VARIANT_BOOL ReleaseIPAddress(int32_t interface_index, int32_t* error_out) { return dhcp_call(interface_index, error_out, true); }
VARIANT_BOOL RenewIPAddress(int32_t interface_index, int32_t* error_out) { return dhcp_call(interface_index, error_out, false); }

BSTR Arp(const char* ipv4_text, const char* separator_text, int32_t* error_out) {
    std::string out;
    // A missing separator is passed on as the character 0.
    int rc = net_arp_text(ipv4_text, empty(separator_text) ? 0 : separator_text[0], &out);
    if (empty(ipv4_text) && error_out) *error_out = 0;
    if (rc != 0) {
        // Code 1 returns NULL without touching error_out, so a caller who wants to tell the cases
        // apart sets the variable before the call. Codes from 2 up are stored.
        if (error_out && rc >= 2) *error_out = rc;
        return nullptr;
    }
    // A successful lookup that finds no text also gives NULL.
    return out.empty() ? nullptr : bstr_of(out.c_str());
}

BSTR RArp(const char* mac_text, int32_t* error_out) {
    // 4 is the code for an empty address; otherwise the lookup's own code replaces it below.
    if (error_out) *error_out = 4;
    if (empty(mac_text)) return nullptr;
    std::string out;
    int rc = net_rarp_text(mac_text, &out);
    if (error_out) *error_out = rc;
    return rc == 0 ? bstr_of(out.c_str()) : nullptr;
}

double IPToLong(const char* dotted_quad_text) {
    if (empty(dotted_quad_text)) return 0;
    // Going through int32_t makes values with the top bit set negative: 0xC0A80001 gives
    // -1062731775, which LongToIP turns into 192.168.0.1.
    return static_cast<double>(static_cast<int32_t>(ip_to_long(dotted_quad_text)));
}

BSTR LongToIP(double value) {
    int64_t v = std::isfinite(value) && std::fabs(value) < 9.2e18 ? static_cast<int64_t>(value) : 0;
    // Keeping the low 32 bits makes the signed and unsigned forms equal: -1062731775 and
    // 3232235521 both give 0xC0A80001.
    uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(v));
    char out[20];
    snprintf(out, sizeof out, "%i.%i.%i.%i", static_cast<int>(u >> 24), static_cast<int>((u >> 16) & 255),
             static_cast<int>((u >> 8) & 255), static_cast<int>(u & 255));
    return bstr_of(out);
}

VARIANT_BOOL IsIPAddress(const char* text) { return vb_bool(ipv4_syntax(text, false)); }

VARIANT_BOOL IsFormattedMACAddress(const char* text) { return vb_bool(is_formatted_mac(text)); }

VARIANT_BOOL MatchCIDR(const char* block_text, const char* address_text) {
    return vb_bool(match_cidr(block_text, address_text));
}

VARIANT_BOOL IPMatch(const char* pattern_text, const char* address_text) {
    return vb_bool(ip_match(pattern_text, address_text));
}

int32_t MapNetworkDrive(const char* remote_share, const char* local_drive, const char* user, const char* password,
                        const char*, int32_t, int32_t) {
    // The routine's 0 for success is turned into 1, and its failure codes into 0. The three
    // unnamed arguments are accepted but have no effect.
    return net_map_drive(remote_share, local_drive, user, password) == 0 ? 1 : 0;
}

BSTR MapNextFreeNetworkDrive(const char* remote_share, const char* user, const char* password, int32_t* error_out,
                             int32_t, int32_t) {
    // An empty share returns before error_out is written.
    if (empty(remote_share)) return nullptr;
    // Room for two characters and the terminator.
    char letter[3];
    int rc = net_map_next_free(remote_share, user, password, letter);
    if (error_out) *error_out = rc;
    return rc == 0 ? bstr_of(letter) : nullptr;
}

int32_t UnMapNetworkDrive(const char* drive, int32_t, int32_t force_flag) {
    // The code is passed on unchanged, unlike in MapNetworkDrive, which turns it round.
    return net_unmap_drive(drive, flag_set(force_flag));
}

// No mail client to hand the message to: a failure, never reported as sent.
VARIANT_BOOL MapiSend(intptr_t, const char*, const char*, const char*) { return VB_FALSE; }

}  // namespace hubrix
