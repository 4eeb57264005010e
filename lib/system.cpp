// System helpers over platform/system_info.h and platform/error_numbers.h (see system.h).
#include "lib/system.h"
#include "lib/network.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/console.h"
#include "lib/strings.h"
#include "platform/clipboard.h"
#include "platform/error_numbers.h"
#include "platform/random_source.h"
#include "platform/sound.h"
#include "platform/system_info.h"
#include "platform/terminal.h"

namespace {

// Wraps the platform layer's version, error, clipboard, sound and network calls in functions that
// return heap copies, static texts or small status codes. Version numbers come through
// GetRtlVersion, while the product name is asked of the platform directly. Texts borrowed from the
// platform are duplicated with dup_text, so they outlive the call or the open clipboard they came
// from. The network queries first bind through one shared flag, and the records they fill own
// their heap texts until the matching free function runs. The version buffers here are static, so
// a later call overwrites the text an earlier one returned.
os_version_record g_version_record;
// Room for five characters and the terminator: "10.15" just fits, and snprintf would cut "10.123"
// to "10.12".
char g_version_text[6];
char g_version_name[128];
// Set by LoadIPHLPAPI and cleared by ReleaseIPHLPAPI; while it is set, the network queries skip
// the availability check.
bool g_iphlp_bound = false;

// The text must not be NULL, since strlen reads it at once. The caller owns the copy; NULL means
// the allocation failed.
char* dup_text(const char* text) {
    size_t n = strlen(text);
    char* copy = static_cast<char*>(malloc(n + 1));
    if (copy != nullptr) memcpy(copy, text, n + 1);
    return copy;
}

struct version_name {
    const char* version;
    const char* name;
};

// Keys are compared as whole strings, so "6.1" finds its row but "6.10" or "6.1 " does not.
const version_name windows_version_names[] = {
    {"3.1", "NT"},
    {"3.51", "NT"},
    {"4.0", "NT"},
    {"4.1", "98"},
    {"4.9", "ME"},
    {"5.0", "2000"},
    {"5.1", "XP"},
    {"5.2", "2003/XP64"},
    {"6.0", "Vista/Server 2008"},
    {"6.1", "7/Server 2008R2"},
    {"6.2", "8/Server 2012"},
    {"6.3", "8.1/Server 2012R2"},
    {"6.4", "10/Server 2016"},
    {"6.5", "12/Server 2019"},
};

}  // namespace

// ---- Version ----------------------------------------------------------------------------------

int GetRtlVersion(os_version_record* record) {
    if (record == nullptr) return 0;
    // Clearing first means a failed query still leaves zeros in the version fields, and
    // service_pack is the empty text even on success.
    memset(record, 0, sizeof *record);
    record->size = sizeof *record;
    sys_version v;
    if (!sys_get_version(&v)) return 0;
    record->major = v.major;
    record->minor = v.minor;
    record->build = v.build;
    record->platform_id = 2;
    return 1;
}

uint32_t WindowsVersionMajor() {
    os_version_record r;
    return GetRtlVersion(&r) ? r.major : 0;
}

uint32_t WindowsVersionMinor() {
    os_version_record r;
    return GetRtlVersion(&r) ? r.minor : 0;
}

uint32_t WindowsBuildNumber() {
    os_version_record r;
    return GetRtlVersion(&r) ? r.build : 0;
}

const char* WindowsSubVersionText() {
    // WindowsVersionMajor gives 0 when the version cannot be read, so that failure also ends here
    // with NULL.
    if (WindowsVersionMajor() < 5) return nullptr;
    if (!GetRtlVersion(&g_version_record)) return nullptr;
    return g_version_record.service_pack;  // no service packs: the empty text
}

const char* WindowsVersionText() {
    // Puts a valid text in place before the query, so the failure return below has something to
    // hand out.
    strcpy_max(g_version_text, "0.0", 3);
    os_version_record r;
    if (!GetRtlVersion(&r)) return g_version_text;
    // Below major version 5 the minor number is padded to two digits: 4 and 1 give "4.01", while 5
    // and 1 give "5.1".
    if (r.major < 5)
        snprintf(g_version_text, sizeof g_version_text, "%1.1i.%2.2i", static_cast<int>(r.major), static_cast<int>(r.minor));
    else
        snprintf(g_version_text, sizeof g_version_text, "%i.%i", static_cast<int>(r.major), static_cast<int>(r.minor));
    return g_version_text;
}

char* WindowsVersion() {
    const char* text = WindowsVersionText();
    // A failed version query yields a heap copy of "0.0" rather than NULL, because
    // WindowsVersionText falls back to that text.
    return *text != 0 ? dup_text(text) : nullptr;
}

// Each output pointer may be NULL when the caller does not need that part. On failure the given
// ones are set to 0, so they never keep stale values.
int16_t GetWindowsVersion(uint32_t* major, uint32_t* minor, uint32_t* build) {
    os_version_record r;
    int ok = GetRtlVersion(&r);
    if (major != nullptr) *major = ok ? r.major : 0;
    if (minor != nullptr) *minor = ok ? r.minor : 0;
    if (build != nullptr) *build = ok ? r.build : 0;
    return ok ? 1 : 0;
}

const char* windows_version_name_of(const char* version_text) {
    if (version_text != nullptr)
        for (const version_name& v : windows_version_names)
            if (strcmp(v.version, version_text) == 0) return v.name;
    return "Unknown Version";
}

const char* WindowsVersionName() {
    sys_version v;
    if (!sys_get_version(&v) || v.name[0] == 0) return "Unknown Version";
    // strcpy_max writes a terminator behind the characters it copies, hence the size less one; a
    // longer name is cut to 127 characters.
    strcpy_max(g_version_name, v.name, sizeof g_version_name - 1);
    return g_version_name;
}

// ---- Error texts ------------------------------------------------------------------------------

char* GetErrorText(uint32_t code) {
    // Code 0 is replaced by the thread of control's last error, so this must run before other
    // calls can change that error.
    if (code == 0) code = get_last_error();
    const char* text = win_error_text(code);
    if (text != nullptr && *text != 0) {
        char* copy = dup_text(text);
        // Trims the private copy, not the platform's own text. "Access denied.\r\n" becomes
        // "Access denied", ready to be put inside a longer message.
        if (copy != nullptr) rtrim_set(copy, "\r\n.");
        return copy;
    }
    // Reached only when the error table gave no text or an empty one for the code.
    if (code == WIN_ERROR_INTERNET_EXTENDED_ERROR) return dup_text("Internet extended error");
    return nullptr;
}

void ShowLastError(const char* title, int message_box) {
    // Read before anything else here, since later calls could replace the last error.
    uint32_t code = get_last_error();
    const char* system_text = win_error_text(code);
    if (system_text == nullptr) system_text = "Unknown error";
    if (title == nullptr) title = "";
    if (message_box) {
        char body[257];
        // A long title is cut to fit the 257 bytes, which may also drop the error number behind
        // it.
        snprintf(body, sizeof body, "%s: (GetLastError: %lu)", title, static_cast<unsigned long>(code));
        sys_message_box(system_text, body);
        return;
    }
    char text[1024];
    strcpy_max(text, system_text, sizeof text - 1);
    rtrim_set(text, "\r\n.");
    char line[1100];
    // The code is shown as a signed 32-bit number, so 0x80004005 prints as -2147467259. The line
    // buffer holds the longest case: up to 1023 characters of text plus at most 29 for the frame
    // and the number.
    snprintf(line, sizeof line, "GetLastError(%li) [%s]\n", static_cast<long>(static_cast<int32_t>(code)), text);
    term_puts(term_stream_get(TERM_STDOUT), line);
}

// ---- Elevation and accounts -------------------------------------------------------------------

int16_t IsElevated() { return sys_is_elevated() ? SYS_TRUE : SYS_FALSE; }

int16_t IsUserAdmin() { return sys_is_admin_member() ? SYS_TRUE : SYS_FALSE; }

// Skips argv[0] and empty arguments. With "prog", "a b", "" and "c" the result is "a b" and "c",
// each in double quotes and followed by a blank, so a trailing blank remains.
void build_elevation_parameters(int argc, char** argv, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    if (argc < 1 || argv == nullptr) return;
    // One byte is held back for the terminator; used never passes room, so the write of that
    // terminator stays inside out.
    size_t used = 0, room = static_cast<size_t>(size) - 1;
    auto add = [&](const char* text) {
        for (; *text && used < room; ++text) out[used++] = *text;
        // Terminating after every piece keeps out a valid text even when the room runs out
        // partway.
        out[used] = 0;
    };
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr || argv[i][0] == 0) continue;
        add("\"");
        add(argv[i]);
        add("\" ");
    }
}

int16_t RestartElevated(void*, int argc, char** argv) {
    ClearConsoleAttributes();
    // The attributes are already cleared by now, whatever the outcome. The test accepts SYS_TRUE,
    // which is -1, yet the function itself reports 1.
    if (IsElevated()) return 1;
    char program[260];
    if (!sys_program_path(program, sizeof program)) return 0;
    char parameters[2049];
    build_elevation_parameters(argc, argv, parameters, sizeof parameters);
    // There is no elevation prompt to start the program through: the user cannot confirm.
    return 0;
}

// The result is built in a local buffer and copied to the heap; NULL covers both a failed lookup
// and a failed allocation.
char* GetAccountSid(const char* account) {
    char sid[128];
    if (!sys_account_sid(account, sid, sizeof sid)) return nullptr;
    return dup_text(sid);
}

// ---- Clipboard --------------------------------------------------------------------------------

char* GetClipboardText() {
    // Asks for the count before opening, so an empty clipboard is not locked for nothing.
    if (sys_clipboard_format_count() == 0) return nullptr;
    if (!sys_clipboard_open()) return nullptr;
    const char* text = sys_clipboard_text();
    // The copy must be made before the close, because closing the stored clipboard frees the text
    // this pointer refers to.
    char* copy = text != nullptr && *text != 0 ? dup_text(text) : nullptr;
    sys_clipboard_close();
    return copy;
}

int16_t ClearClipboard() {
    if (!sys_clipboard_open()) return SYS_FALSE;
    bool ok = sys_clipboard_empty();
    sys_clipboard_close();
    return ok ? SYS_TRUE : SYS_FALSE;
}

// Replaces the clipboard's text, or joins the new text behind the old one when append is set. An
// empty text is refused and leaves the clipboard as it was; ClearClipboard is the way to empty it.
int16_t CopyTextToClipboard(const char* text, int append) {
    if (text == nullptr || *text == 0) return SYS_FALSE;
    size_t length = strlen(text);
    if (append && sys_clipboard_format_count() > 0) {
        if (!sys_clipboard_open()) return SYS_FALSE;
        const char* old = sys_clipboard_text();
        if (old != nullptr && *old != 0) {
            size_t old_length = strlen(old);
            // Old "ab" and new "cd" need 2 + 2 + 1 = 5 bytes.
            char* joined = static_cast<char*>(malloc(old_length + length + 1));
            if (joined == nullptr) {
                sys_clipboard_close();
                return SYS_FALSE;
            }
            memcpy(joined, old, old_length);
            // Copies length + 1 bytes so the new text's terminator also ends the joined text.
            memcpy(joined + old_length, text, length + 1);
            // Emptying frees the old text, so it may happen only after the old text has been
            // copied into joined.
            sys_clipboard_empty();
            bool ok = sys_clipboard_set_text(joined, old_length + length);
            free(joined);
            sys_clipboard_close();
            return ok ? SYS_TRUE : SYS_FALSE;
        }
        // There was no text to append to, so the plain replacement below takes over. It opens the
        // clipboard itself, and a second open would be refused while this one holds.
        sys_clipboard_close();
    }
    if (!sys_clipboard_open()) return SYS_FALSE;
    sys_clipboard_empty();
    bool ok = sys_clipboard_set_text(text, length);
    sys_clipboard_close();
    return ok ? SYS_TRUE : SYS_FALSE;
}

int16_t IsClipboardEmpty() { return sys_clipboard_format_count() == 0 ? SYS_TRUE : SYS_FALSE; }

// ---- Other system services --------------------------------------------------------------------

// No window messages exist for a console program on this system.
void DoEvents() {}

// A native 64-bit process never runs under 32-bit emulation.
int16_t IsWin64() { return 0; }

// No key events can be sent to a terminal's host.
void PrintScreen() {}

int16_t PlayWAV(const void* sound, int loop, int from_file) {
    // The NULL test comes first, so the file name is read only when there is one. Both a missing
    // sound and an empty name stop playback and return SYS_FALSE.
    bool empty = sound == nullptr || (from_file && *static_cast<const char*>(sound) == 0);
    if (empty) {
        snd_stop();
        return SYS_FALSE;
    }
    if (from_file) return snd_play_file(static_cast<const char*>(sound), loop != 0) ? SYS_TRUE : SYS_FALSE;
    // Sound data in memory carries its length in its RIFF header, as the system reads it.
    const unsigned char* bytes = static_cast<const unsigned char*>(sound);
    // Memory sounds must offer at least 8 readable bytes: the mark here and the length behind it.
    // Without the mark there is no length to trust, so playback stops.
    if (memcmp(bytes, "RIFF", 4) != 0) {
        snd_stop();
        return SYS_FALSE;
    }
    // The length is little-endian and excludes the 8 bytes before it: 24 08 00 00 is 0x0824 =
    // 2084, giving 2092 in all. Widening each byte before its shift keeps a top byte of 0x80 or
    // more from becoming negative.
    size_t length = 8 + (static_cast<size_t>(bytes[4]) | static_cast<size_t>(bytes[5]) << 8 |
                         static_cast<size_t>(bytes[6]) << 16 | static_cast<size_t>(bytes[7]) << 24);
    return snd_play_memory(sound, length, loop != 0) ? SYS_TRUE : SYS_FALSE;
}

int16_t StopWAV() {
    // A NULL sound makes PlayWAV take its stop branch; its SYS_FALSE is of no interest here.
    PlayWAV(nullptr, 0, 1);
    return 0;
}

int64_t GetProcessMemoryUsed(int64_t process_id) { return sys_process_resident_bytes(process_id); }

// Decodes UTF-16 units to code points and writes each as one to four UTF-8 bytes. The input must
// end in a zero unit. The caller frees the result, which is NULL for NULL input or a failed
// allocation.
char* wide_to_ansi(const char16_t* wide, int max) {
    if (wide == nullptr) return nullptr;
    size_t units = 0;
    while (wide[units] != 0) ++units;
    // Three bytes per unit is always enough: a single unit needs at most three, and a surrogate
    // pair makes four bytes out of two units.
    size_t limit = max > 0 ? static_cast<size_t>(max) : units * 3;
    char* out = static_cast<char*>(malloc(limit + 1));
    if (out == nullptr) return nullptr;
    size_t used = 0;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // which is then written as F0 9F 98 80.
            c = 0x10000u + ((c - 0xD800u) << 10) + (wide[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        char bytes[4];
        size_t n;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            n = 4;
        }
        // Stops at the first character that does not fit, even if a later, shorter one would. With
        // max 5, two three-byte characters yield only the first.
        if (used + n > limit) break;  // never half a character
        memcpy(out + used, bytes, n);
        used += n;
    }
    out[used] = 0;
    return out;
}

// ---- Network ----------------------------------------------------------------------------------

int16_t LoadIPHLPAPI() {
    // Returns 1 when already bound, 0 when bound by this call and 2 when no network is available;
    // 0 and 1 both mean success.
    if (g_iphlp_bound) return 1;
    if (!sys_network_available()) return 2;
    g_iphlp_bound = true;
    return 0;
}

void ReleaseIPHLPAPI() { g_iphlp_bound = false; }

namespace {
bool bind_network() {
    if (g_iphlp_bound) return true;
    int16_t r = LoadIPHLPAPI();
    return r == 0 || r == 1;
}
}  // namespace

// Returns 0 on success, 2 without a network, 1 for a NULL record, 4 when the parameters cannot be
// read and 5 when memory runs out.
int16_t get_network_params(network_params* record) {
    if (!bind_network()) return 2;
    if (record == nullptr) return 1;
    // Old texts are overwritten, not freed, so a used record must go through free_network_params
    // first. The zeros also let the failure path free a half-filled record.
    memset(record, 0, sizeof *record);
    sys_network_params p;
    if (!sys_get_network_params(&p)) return 4;
    record->host_name = dup_text(p.host_name);
    record->domain_name = dup_text(p.domain_name);
    char** dns[3] = {&record->dns1, &record->dns2, &record->dns3};
    bool ok = record->host_name != nullptr && record->domain_name != nullptr;
    // Stops at the first empty server entry, leaving the remaining pointers NULL, or at the first
    // failed copy.
    for (int i = 0; i < 3 && ok && p.dns[i][0] != 0; ++i) {
        *dns[i] = dup_text(p.dns[i]);
        ok = *dns[i] != nullptr;
    }
    if (!ok) {
        free_network_params(record);
        return 5;
    }
    record->node_type = p.node_type;
    record->routing_enabled = p.routing_enabled;
    record->proxy_enabled = p.proxy_enabled;
    record->dns_enabled = p.dns_enabled;
    return 0;
}

// Each text pointer becomes NULL, so a second call on the same record does no harm. The record
// itself stays with the caller.
void free_network_params(network_params* record) {
    if (record == nullptr) return;
    free_dynamic(&record->host_name);
    free_dynamic(&record->domain_name);
    free_dynamic(&record->dns1);
    free_dynamic(&record->dns2);
    free_dynamic(&record->dns3);
    record->node_type = 0;
    record->routing_enabled = 0;
    record->proxy_enabled = 0;
    record->dns_enabled = 0;
}

// Fills in the adapter count and, when select is set and adapter is a valid 0-based position, that
// adapter's details. An invalid position still returns 0, with just the count set.
int16_t get_adapter_info(adapter_info* record, int adapter, int select) {
    if (!bind_network()) return 2;
    if (record == nullptr) return 1;
    memset(record, 0, sizeof *record);
    // The first call only asks how many entries to allocate; the second one fills them.
    int count = sys_list_adapters(nullptr, 0);
    if (count <= 0) return 5;
    sys_adapter* list = static_cast<sys_adapter*>(calloc(static_cast<size_t>(count), sizeof(sys_adapter)));
    if (list == nullptr) return 5;
    int got = sys_list_adapters(list, count);
    if (got <= 0) {
        free(list);
        return 5;
    }
    // The set of adapters can change between the two calls, so the count is held to what was
    // allocated.
    if (got > count) got = count;
    record->adapter_count = static_cast<int16_t>(got > 32767 ? 32767 : got);
    if (select && adapter >= 0 && adapter < got) {
        const sys_adapter& a = list[adapter];
        record->adapter_index = a.index;
        record->adapter_name = dup_text(a.name);
        record->description = dup_text(a.description);
        if (a.hw_length > 0) {
            // Three characters per address byte plus a terminator cover the dashed form, whose
            // last byte has no dash.
            char mac[3 * sizeof a.hw_address + 1];
            char dashed[3 * sizeof a.hw_address + 1];
            size_t m = 0, d = 0;
            for (uint32_t i = 0; i < a.hw_length; ++i) {
                m += static_cast<size_t>(snprintf(mac + m, sizeof mac - m, "%.2X", a.hw_address[i]));
                // Bytes 00 1A 2B give "001A2B" in mac and "00-1A-2B" here; each snprintf result
                // moves the write position on.
                d += static_cast<size_t>(snprintf(dashed + d, sizeof dashed - d, i + 1 < a.hw_length ? "%.2X-" : "%.2X", a.hw_address[i]));
            }
            record->mac = dup_text(mac);
            record->dashed_mac = dup_text(dashed);
        }
        record->adapter_type = static_cast<int16_t>(a.type);
        record->ip_address = dup_text(a.ip_address);
        record->ip_mask = dup_text(a.ip_mask);
        record->gateway = dup_text(a.gateway);
        dhcp_lease lease;
        // Without a lease the DHCP fields keep the zeros from the memset.
        if (net_dhcp_lease(a.name, &lease)) {
            record->dhcp_enabled = 1;
            if (!lease.server.empty()) record->dhcp_server = dup_text(lease.server.c_str());
            record->lease_obtained = static_cast<int32_t>(lease.obtained);
            record->lease_expires = static_cast<int32_t>(lease.expires);
        }
    }
    free(list);
    return 0;
}

void free_adapter_info(adapter_info* record) {
    if (record == nullptr) return;
    // Collects the addresses of the pointers, not their values, so free_dynamic can also set each
    // one to NULL.
    char** texts[] = {&record->ip_address, &record->ip_mask,   &record->adapter_name, &record->description,
                      &record->mac,        &record->dashed_mac, &record->gateway,     &record->dhcp_server,
                      &record->primary_wins, &record->secondary_wins};
    for (char** t : texts) free_dynamic(t);
    record->adapter_count = 0;
    record->adapter_index = 0;
    record->wins_enabled = 0;
    record->lease_obtained = 0;
    record->lease_expires = 0;
}

int16_t get_adapter_count() {
    if (!bind_network()) return 0;
    adapter_info record;
    // With select 0 no adapter texts are copied; any failure is reported as 0 adapters.
    if (get_adapter_info(&record, 0, 0) != 0) return 0;
    int16_t count = record.adapter_count;
    free_adapter_info(&record);
    return count;
}

char* moxelNewGuid() {
    unsigned char b[16];
    if (!sys_random_bytes(b, sizeof b)) return nullptr;
    // The bytes are joined high byte first, so the text shows them in the order the random source
    // gave them.
    uint32_t data1 = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                     static_cast<uint32_t>(b[2]) << 8 | b[3];
    unsigned data2 = static_cast<unsigned>(b[4] << 8 | b[5]);
    // Version 4 (random) and the standard variant, where the text form shows them.
    unsigned data3 = static_cast<unsigned>((b[6] & 0x0F) << 8 | b[7]) | 0x4000u;
    // Keeps the low six bits and sets the top two to 10: FF becomes BF, so the fourth group always
    // begins with 8, 9, A or B.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof text, "%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, data2, data3, b[8],
             b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}
