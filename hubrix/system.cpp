// System, shell, window, registry and event-log exports. The registry is the shared store of
// lib/registry.h, the event log the system log through lib/eventlog.h. Without a desktop the
// window, dialog and shell exports give their neutral answers.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "hubrix/system_internal.h"
#include "lib/eventlog.h"
#include "lib/filedlg.h"
#include "lib/files.h"
#include "lib/registry.h"
#include "lib/system.h"
#include "platform/filesystem.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/system_metrics.h"

namespace hubrix {

namespace {

// Exports system services to a caller that takes BSTR, VARIANT_BOOL and integer results, by
// wrapping the platform, registry, event-log and file-dialog routines. Text results go through a
// few small helpers that turn an empty string into a null BSTR, so a caller cannot tell a missing
// value from an empty one. Heap strings from the library are copied and then freed here. The
// wallpaper functions work purely on registry values, and the shortcut writer builds the link file
// byte by byte in memory before it touches the disk. The one piece of changeable state is the RTF
// streamer pointer, which GetRTF calls.
bool empty(const char* s) { return !s || !*s; }
BSTR text_or_null(const std::string& s) { return s.empty() ? nullptr : bstr_of(s.data(), s.size()); }
// Takes over a malloc'd string: the text is copied into a BSTR and the original is freed, also
// when it is empty and null is returned. Pass only heap memory that nobody else will free.
BSTR owned(char* heap) {
    BSTR b = heap && *heap ? bstr_of(heap) : nullptr;
    free(heap);
    return b;
}
// Keeps the low 32 bits, so a root handle that was sign-extended on its way into intptr_t matches
// again: 0xFFFFFFFF80000001 becomes 0x80000001.
uint32_t root_of(intptr_t root) { return static_cast<uint32_t>(static_cast<uint64_t>(root)); }

constexpr const char* kDesktopKey = "Control Panel\\desktop";

// Asks the dynamic loader which object file holds the code of GetDLLFileName, so the answer is the
// library itself when this code is linked into one, not the process. Symbolic links are resolved
// where possible; if realpath fails, the loader's own spelling is returned.
std::string own_file() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&GetDLLFileName), &info) || !info.dli_fname) return "";
    char real[4096];
    return realpath(info.dli_fname, real) ? real : info.dli_fname;
}


// A value that cannot be read gives the same empty string as a value stored empty. One terminating
// zero is dropped so that callers can compare with plain literals such as "1".
std::string desktop_value(const char* name) {
    std::string data;
    uint32_t type;
    if (reg_read_value(REG_ROOT_CURRENT_USER, kDesktopKey, name, &type, &data) != 0) return "";
    if (!data.empty() && data.back() == '\0') data.pop_back();
    return data;
}

bool write_sz(uint32_t root, const char* key, const char* name, const std::string& text, uint32_t type = REG_TYPE_SZ) {
    return reg_write_value(root, key, name, type, text) == 0;
}

bool no_streamer(intptr_t, rtf_chunk, void*) { return false; }
// Never null: it starts as the refusing streamer and the setter swaps null for that one, so GetRTF
// can call it without a check.
rtf_streamer g_streamer = no_streamer;

}  // namespace

void rtf_streamer_replace(rtf_streamer streamer) { g_streamer = streamer ? streamer : no_streamer; }

// ---- Event log ---------------------------------------------------------------------------------

int32_t LogEvent(const char* source_name, const char* text, int32_t event_type, const char* second_text) {
    // A source name of 260 bytes passes and 261 fails; the text may have at most 31999 bytes.
    if (empty(source_name) || empty(text) || strlen(source_name) > 260 || strlen(text) >= 32000) return 0;
    // An unusable second text does not fail the call: null, empty or 32000 bytes and longer are
    // all replaced by a single dot.
    const char* second = !empty(second_text) && strlen(second_text) < 32000 ? second_text : ".";
    return event_report(source_name, static_cast<int16_t>(event_type), text, second) ? 1 : 0;
}

// Registers this library's own path with the source. IsEventSource later compares against the same
// path, so both must keep using own_file.
VARIANT_BOOL AddEventSource(const char* source_name, int32_t category_count) {
    return vb_bool(event_source_add(source_name, own_file(), category_count));
}

// True only when the source is registered with this library's file, ignoring ASCII case. A source
// that belongs to another file answers false, as does an unregistered one.
VARIANT_BOOL IsEventSource(const char* source_name) {
    std::string data = event_source_file(source_name), file = own_file();
    return vb_bool(!data.empty() && strcasecmp(data.c_str(), file.c_str()) == 0);
}

VARIANT_BOOL RemoveEventSource(const char* source_name) { return vb_bool(event_source_remove(source_name)); }

// ---- Registry ----------------------------------------------------------------------------------

int32_t ReadDWORDFromRegistry(intptr_t root, const char* subkey, const char* name, uint32_t* value) {
    if (empty(subkey) || empty(name) || !value) return 0;
    std::string data;
    uint32_t type;
    // Reading never creates the key.
    if (reg_read_value(root_of(root), subkey, name, &type, &data) != 0 || data.size() > 4) return 0;
    // Zeroed first because a value may hold fewer than four bytes. On a little-endian machine the
    // two stored bytes 01 02 then read as 0x0201, or 513. The stored type is not checked, and
    // *value stays untouched on every failure.
    uint32_t v = 0;
    memcpy(&v, data.data(), data.size());
    *value = v;
    return 1;
}

int32_t WriteDWORDToRegistry(intptr_t root, const char* subkey, const char* name, uint32_t value) {
    if (empty(subkey) || empty(name)) return 0;
    // The four bytes go out in the machine's own order, which is what the memcpy in
    // ReadDWORDFromRegistry expects.
    std::string data(reinterpret_cast<const char*>(&value), 4);
    return reg_write_value(root_of(root), subkey, name, REG_TYPE_DWORD, data) == 0 ? 1 : 0;
}

// Null stands for bad arguments, a failed read and an empty value alike. The stored type is not
// looked at, so the bytes of a value of another type come back as they are.
BSTR ReadStringFromRegistry(intptr_t root, const char* subkey, const char* name) {
    if (empty(subkey) || empty(name)) return nullptr;
    std::string data;
    uint32_t type;
    if (reg_read_value(root_of(root), subkey, name, &type, &data) != 0) return nullptr;
    // The stored bytes whole, whatever their length; one terminating zero dropped.
    if (!data.empty() && data.back() == '\0') data.pop_back();
    return text_or_null(data);
}

// An empty text is refused with 0, so this export cannot blank an existing value.
int32_t WriteStringToRegistry(intptr_t root, const char* subkey, const char* name, const char* text) {
    if (empty(subkey) || empty(name) || empty(text)) return 0;
    return reg_write_value(root_of(root), subkey, name, REG_TYPE_SZ, text) == 0 ? 1 : 0;
}

// ---- Metrics and memory ------------------------------------------------------------------------

int32_t MonitorCount(void) { return sys_monitor_count(); }
VARIANT_BOOL IsMousePresent(void) { return vb_bool(access("/dev/input/mice", F_OK) == 0); }
VARIANT_BOOL IsSafeMode(void) { return VB_FALSE; }
VARIANT_BOOL IsSlowMachine(void) { return VB_FALSE; }
VARIANT_BOOL IsNetworked(void) { return vb_bool(sys_is_networked()); }

namespace {
// The pointer to member picks the field, so the six exports below share one query and one failure
// answer, 0. A double holds byte counts exactly up to 2^53.
double memory_field(uint64_t sys_memory_status::*field) {
    sys_memory_status m;
    return sys_get_memory_status(&m) ? static_cast<double>(m.*field) : 0;
}
}  // namespace
double GetTotalPhysicalMemory(void) { return memory_field(&sys_memory_status::total_physical); }
double GetAvailablePhysicalMemory(void) { return memory_field(&sys_memory_status::available_physical); }
double GetTotalVirtualMemory(void) { return memory_field(&sys_memory_status::total_virtual); }
double GetAvailableVirtualMemory(void) { return memory_field(&sys_memory_status::available_virtual); }
double GetTotalSwapfileMemory(void) { return memory_field(&sys_memory_status::total_page); }
double GetAvailableSwapfileMemory(void) { return memory_field(&sys_memory_status::available_page); }

void WinSleep(int32_t milliseconds) {
    // The 16-bit type limits one call to 32767 ms; zero or a negative result returns at once.
    int16_t ms = low16(milliseconds);
    if (ms > 0) proc_sleep_ms(static_cast<uint32_t>(ms));
}

// The kernel ends each argument with a zero byte, so a zero closes the current argument. Arguments
// that are empty or contain a space get quotes: the bytes of app, "a b" and an empty argument
// become app "a b" "". Quotes inside an argument are not escaped, so the result is for display
// rather than for splitting again.
BSTR CommandLine(void) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), line, arg;
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] != '\0') {
            arg += raw[i];
            continue;
        }
        if (!line.empty()) line += ' ';
        line += arg.find(' ') != std::string::npos || arg.empty() ? "\"" + arg + "\"" : arg;
        arg.clear();
    }
    return text_or_null(line);
}

// No desktop shell to open documents with.
VARIANT_BOOL ShellRun(const char*) { return VB_FALSE; }

BSTR CreateGUID(int32_t dash_flag) {
    char* g = moxelNewGuid();
    if (!g) return nullptr;
    std::string s = g;
    free(g);
    // Without the flag only the dashes go; any other character of the generated text stays.
    if (!flag_set(dash_flag)) {
        std::string plain;
        for (char c : s)
            if (c != '-') plain += c;
        s = plain;
    }
    return bstr_of(s.c_str());
}

BSTR GetAppFileName(intptr_t module_handle) {
    char path[4096];
    if (module_handle != 0) return nullptr;  // only the process: a handle here is no library of ours
    return fs_module_path(nullptr, path, sizeof path) ? bstr_of(path) : nullptr;
}

BSTR GetDLLFileName(void) { return text_or_null(own_file()); }

BSTR GetAppPath(intptr_t module_handle) {
    BSTR file = GetAppFileName(module_handle);
    if (!file) return nullptr;
    // Copied before the BSTR is freed, since everything after works on the text.
    std::string f = file;
    SysFreeString(file);
    size_t slash = f.find_last_of('/');
    // The trailing slash is kept, so a file name can be appended directly: /opt/app/run gives
    // /opt/app/. A path without a slash gives null.
    return text_or_null(slash == std::string::npos ? "" : f.substr(0, slash + 1));
}

BSTR WindowsSubVersion(void) {
    const char* t = WindowsSubVersionText();
    return empty(t) ? nullptr : bstr_of(t);
}

// ---- Windows: there are none without a desktop -------------------------------------------------

intptr_t FindHiddenTopWindow(void) { return 0; }
VARIANT_BOOL SetTaskVisible(int32_t) { return VB_FALSE; }
VARIANT_BOOL IsTaskVisible(void) { return VB_FALSE; }
BSTR GetWindowCaption(intptr_t) { return nullptr; }
intptr_t GetWindowHandle(int32_t, int32_t) { return 0; }
VARIANT_BOOL ShowDesktop(int32_t) { return VB_FALSE; }
VARIANT_BOOL CanUndo(intptr_t) { return VB_FALSE; }
VARIANT_BOOL CanRedo(intptr_t) { return VB_FALSE; }

// Collects at most maximum_length bytes of RTF. If the streamer reports failure, whatever was
// gathered is dropped and null is returned.
BSTR GetRTF(intptr_t rich_edit_window, int32_t maximum_length) {
    if (rich_edit_window == 0 || maximum_length <= 0) return nullptr;
    // The write position belongs to this call, so each call starts afresh.
    struct sink {
        std::string bytes;
        size_t room;
    } out{std::string(), static_cast<size_t>(maximum_length)};
    // Captures nothing, because it must convert to the plain function pointer rtf_chunk; its state
    // travels through the cookie instead.
    auto chunk = [](void* cookie, const char* data, int32_t length) {
        sink* s = static_cast<sink*>(cookie);
        if (length <= 0 || !data) return true;
        // The size never exceeds the room, so the subtraction cannot wrap. With room for 10 bytes,
        // chunks of 6 and 8 store 6 and then 4. Once full, further chunks add nothing but still
        // answer true, so the streamer is not told to stop.
        size_t n = std::min(static_cast<size_t>(length), s->room - s->bytes.size());
        s->bytes.append(data, n);
        return true;
    };
    if (!g_streamer(rich_edit_window, chunk, &out)) return nullptr;
    return text_or_null(out.bytes);
}

// No colour dialog can be shown: as if cancelled.
int32_t GetColourSelection(intptr_t, int32_t, int32_t initial_colour) { return initial_colour; }

BSTR GetOpenFile(intptr_t owner_window, const char* filter, const char* title, const char* initial_folder, int32_t flags) {
    // The leading :: selects the library's dialog routine rather than this export of the same
    // name. Its heap result is freed by owned.
    return owned(::GetOpenFile(reinterpret_cast<void*>(owner_window), filter, title, initial_folder, static_cast<uint32_t>(flags)));
}

BSTR GetSaveFile(intptr_t owner_window, const char* filter, const char* title, const char* initial_folder,
                 const char* default_name, int32_t flags) {
    return owned(::GetSaveFile(reinterpret_cast<void*>(owner_window), filter, title, initial_folder, default_name,
                               static_cast<uint32_t>(flags)));
}

namespace {
// Writes the low byte first by shifting, so the link file is little-endian whatever the host's
// order is; put32 builds on this with the low half first.
void put16(std::string* s, uint32_t v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string* s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// A counted UTF-16 string of the link's string data.
void put_string(std::string* s, const std::string& text) {
    std::u16string w = utf8_to_utf16(text.data(), text.size());
    // The count is in UTF-16 units, not bytes, and no terminator follows: "abc" is written as 03
    // 00 61 00 62 00 63 00.
    put16(s, static_cast<uint32_t>(w.size()));
    for (char16_t c : w) put16(s, c);
}
}  // namespace

VARIANT_BOOL CreateShortcut(const char* target_path, const char* link_file_path, const char* arguments,
                            const char* working_folder, const char* description, int32_t show_command,
                            int32_t overwrite_flag) {
    if (empty(target_path) || empty(link_file_path)) return VB_FALSE;
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing and needs the overwrite flag.
    bool exists = lstat(link_file_path, &st) == 0;
    if (exists && (!flag_set(overwrite_flag) || !fs_may_access(link_file_path, 1))) return VB_FALSE;
    // Missing optional texts are derived from the target: its directory becomes the working folder
    // and its base name the description.
    std::string folder = empty(working_folder) ? get_path_static(target_path) : working_folder;
    char base[261];
    std::string desc = empty(description) ? get_basename(target_path, base) : description;
    // The shell-link format: header, link information with the local path, then the strings.
    static const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    uint32_t flags = 0x02 | 0x80;  // link information, Unicode strings
    // Each bit announces one string at the end of the file. The conditions here must stay the same
    // as those guarding the put_string calls, because the strings carry no tag of their own.
    if (!desc.empty()) flags |= 0x04;
    if (!folder.empty()) flags |= 0x10;
    if (!empty(arguments)) flags |= 0x20;
    std::string lnk;
    // The header's own size, 76 bytes, which is the sum of the fields from here through the
    // reserved bytes. Adding or resizing a field would break this number.
    put32(&lnk, 0x4C);
    lnk.append(reinterpret_cast<const char*>(clsid), 16);
    put32(&lnk, flags);
    put32(&lnk, 0);                  // attributes
    lnk.append(24, '\0');            // times
    put32(&lnk, 0);                  // file size
    put32(&lnk, 0);                  // icon index
    // Zero and negative show commands are replaced by 1.
    put32(&lnk, show_command > 0 ? static_cast<uint32_t>(show_command) : 1);
    put16(&lnk, 0);                  // hot key
    lnk.append(10, '\0');            // reserved
    std::string target = target_path;
    std::string info;
    // Seven 4-byte fields make 28 bytes, followed by the path, its zero and the zero of the empty
    // suffix. For a 10-byte target the path starts at 28, the suffix at 39, and the size is 40.
    uint32_t info_size = 28 + static_cast<uint32_t>(target.size()) + 1 + 1;
    put32(&info, info_size);
    put32(&info, 28);
    put32(&info, 1);                 // a local base path
    put32(&info, 0);                 // no volume id
    put32(&info, 28);                // local base path offset
    put32(&info, 0);                 // no network link
    put32(&info, 28 + static_cast<uint32_t>(target.size()) + 1);  // empty suffix
    info += target + '\0' + '\0';
    lnk += info;
    // The order is fixed by the format: description, working folder, arguments. A reader matches
    // them to the flag bits by position alone.
    if (!desc.empty()) put_string(&lnk, desc);
    if (!folder.empty()) put_string(&lnk, folder);
    if (!empty(arguments)) put_string(&lnk, arguments);
    // Written beside the link and renamed over it: a failure leaves any old link as it was.
    std::string tmp = std::string(link_file_path) + ".XXXXXX";
    // mkstemp fills in the X's in place, so tmp holds the real name from here on. Being in the
    // link's own directory keeps the later rename on one file system.
    int fd = mkstemp(tmp.data());
    if (fd < 0) return VB_FALSE;
    bool ok = write(fd, lnk.data(), lnk.size()) == static_cast<ssize_t>(lnk.size());
    // close comes first in the expression so the descriptor is released even after a failed write,
    // and an error reported only at close still counts.
    ok = close(fd) == 0 && ok;
    // mkstemp creates the file for its owner alone, so the mode is widened before the rename makes
    // it visible under the final name.
    if (ok) ok = chmod(tmp.c_str(), 0644) == 0 && rename(tmp.c_str(), link_file_path) == 0;
    if (!ok) unlink(tmp.c_str());
    return vb_bool(ok);
}

// ---- Wallpaper: the values of the registry store (no desktop shows it) -------------------------

BSTR GetWallpaper(void) { return text_or_null(desktop_value("Wallpaper")); }

// Turns the two stored values into one code: style "1" gives 2, "2" gives 4, anything else 1, and
// tiling adds 8. Style "1" with tiling "1" is therefore 10. Without a stored style the answer is
// 0, whatever the tiling value says.
int32_t GetWallpaperStyle(void) {
    std::string style = desktop_value("WallpaperStyle");
    if (style.empty()) return 0;
    int n = atoi(style.c_str());
    int32_t code = n == 1 ? 2 : n == 2 ? 4 : 1;
    if (desktop_value("TileWallpaper") == "1") code += 8;
    return code;
}

int32_t SetWallpaper(const char* image_path, int32_t style_flags) {
    const char *style = "0", *tile = "0";
    // Either bit of 0xA (2 or 8) sets both values and wins over bit 4, so 12 is stored like 10.
    // GetWallpaperStyle then reads 10 back; flag 4 alone reads back as 4, and 1 as 1.
    if (style_flags & 0xA) style = tile = "1";
    else if (style_flags & 4) style = "2";
    // The writes stop at the first failure, and the image path comes last, so it changes only
    // after both style values are stored. A null or empty path stores an empty one.
    bool ok = write_sz(REG_ROOT_CURRENT_USER, kDesktopKey, "WallpaperStyle", style) &&
              write_sz(REG_ROOT_CURRENT_USER, kDesktopKey, "TileWallpaper", tile) &&
              write_sz(REG_ROOT_CURRENT_USER, kDesktopKey, "Wallpaper", empty(image_path) ? "" : image_path);
    return ok ? 1 : 0;
}

// ---- The header library's routines ------------------------------------------------------------

int32_t WindowsVersionMajor(void) { return static_cast<int32_t>(::WindowsVersionMajor()); }
// In these wrappers the :: is essential: without it the name would resolve to the export itself
// and call it without end.
int32_t WindowsVersionMinor(void) { return static_cast<int32_t>(::WindowsVersionMinor()); }
BSTR WindowsVersion(void) { return owned(::WindowsVersion()); }
BSTR GetClipboardText(void) { return owned(::GetClipboardText()); }
VARIANT_BOOL ClearClipboard(void) { return vb_bool(::ClearClipboard() != 0); }
VARIANT_BOOL CopyTextToClipboard(const char* text, int32_t append) { return vb_bool(::CopyTextToClipboard(text, flag_set(append)) != 0); }
VARIANT_BOOL IsClipboardEmpty(void) { return vb_bool(::IsClipboardEmpty() != 0); }
VARIANT_BOOL IsElevated(void) { return vb_bool(::IsElevated() != 0); }
VARIANT_BOOL IsUserAdmin(void) { return vb_bool(::IsUserAdmin() != 0); }
VARIANT_BOOL IsWin64(void) { return vb_bool(::IsWin64() != 0); }
void PrintScreen(void) { ::PrintScreen(); }
// The last parameter is ignored and the library receives a fixed 1. An empty file name answers
// false without reaching the library.
VARIANT_BOOL PlayWAV(const char* file, int32_t loop, int32_t) { return vb_bool(!empty(file) && ::PlayWAV(file, flag_set(loop), 1) != 0); }
VARIANT_BOOL StopWAV(void) { return vb_bool(::StopWAV() != 0); }
intptr_t GetProcessMemoryUsed(int32_t process_id) { return static_cast<intptr_t>(::GetProcessMemoryUsed(process_id)); }

}  // namespace hubrix
