// The event log through the system log (see eventlog.h).
#include "lib/eventlog.h"

#include "lib/registry.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// Turns an event type and two texts into one syslog line written to a local socket, and keeps
// registry values that tie a source name to its message file. event_report runs the sending path:
// the heap text from event_message goes with the mapped priority to event_send and is freed
// afterwards. The registry functions build their keys from one common prefix. Nothing is kept
// between calls, so every send opens and closes its own sockets.
int event_priority(int32_t type) {
    switch (type) {
    case 1: return LOG_ERR;
    case 2: return LOG_WARNING;
    case 8: return LOG_NOTICE;
    case 16: return LOG_WARNING;
    default: return LOG_INFO;
    }
}

// A null text counts as empty, but the blank between the two stays: type 2 with "disk" and null
// gives "Warning: disk ".
char* event_message(int32_t type, const char* first, const char* second) {
    const char* lead = "";
    switch (type) {
    case 1: lead = "A serious error occurred: "; break;
    case 2: lead = "Warning: "; break;
    case 4: lead = "Information: "; break;
    case 8: lead = "Audit success: "; break;
    case 16: lead = "Audit failure: "; break;
    default: break;
    }
    std::string text = std::string(lead) + (first ? first : "") + " " + (second ? second : "");
    // One log line: line ends become blanks.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return strdup(text.c_str());
}

bool event_send(const char* source, int priority, const char* message) {
    const char* path = getenv("MOXEL_SYSLOG_SOCKET");
    if (!path || !*path) path = "/dev/log";
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // strcpy has no bound of its own, so a path that would not fit sun_path with its terminator is
    // refused first.
    if (strlen(path) >= sizeof addr.sun_path) return false;
    strcpy(addr.sun_path, path);
    if (!message) return false;
    char stamp[32];
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &t);
    std::string src = source ? source : "";
    for (char& c : src)
        if (c == '\r' || c == '\n' || c == ' ') c = '_';
    // The number in angle brackets joins facility and level: user (8) with warning (4) gives
    // "<12>".
    std::string line = "<" + std::to_string(LOG_USER | priority) + ">" + stamp + " " + src + "[" +
                       std::to_string(getpid()) + "]: " + message;
    bool sent = false;
    // A socket of one kind cannot connect to a listener of the other, so stream is tried when
    // datagram fails.
    for (int kind : {SOCK_DGRAM, SOCK_STREAM}) {
        int s = socket(AF_UNIX, kind | SOCK_CLOEXEC, 0);
        if (s < 0) continue;
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // A stream keeps no message borders, so a line end closes the record there.
            std::string out = kind == SOCK_STREAM ? line + '\n' : line;
            sent = send(s, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
        }
        close(s);
        if (sent) break;
    }
    return sent;
}

bool event_report(const char* source, int32_t type, const char* first, const char* second) {
    char* message = event_message(type, first, second);
    bool sent = event_send(source, event_priority(type), message);
    free(message);
    return sent;
}

namespace {

constexpr const char* kEventKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

bool event_key(const char* source, std::string* key) {
    if (!source || !*source) return false;
    *key = std::string(kEventKey) + source;
    // The prefix takes 55 characters, which leaves 204 for the source name.
    return key->size() <= 259;
}

}  // namespace

std::string event_source_file(const char* source) {
    if (!source || !*source) return "";
    std::string key = std::string(kEventKey) + source, data;
    if (key.size() > 259) key.resize(259);
    uint32_t type;
    if (reg_read_value(REG_ROOT_LOCAL_MACHINE, key.c_str(), "EventMessageFile", &type, &data) != 0) return "";
    if (data.size() > 1024) data.resize(1024);
    // event_source_add stores the terminator with the path; going through c_str() ends the result
    // before it.
    return data.c_str();
}

bool event_source_add(const char* source, const std::string& message_file, int32_t category_count) {
    std::string key;
    if (message_file.empty() || !event_key(source, &key)) return false;
    std::string path_value = message_file + '\0';
    // The explicit length keeps the three zero bytes, giving the four-byte value 7, low byte
    // first.
    std::string seven("\x07\0\0\0", 4);
    if (reg_write_value(REG_ROOT_LOCAL_MACHINE, key.c_str(), "EventMessageFile", REG_TYPE_EXPAND_SZ, path_value) != 0 ||
        reg_write_value(REG_ROOT_LOCAL_MACHINE, key.c_str(), "TypesSupported", REG_TYPE_DWORD, seven) != 0)
        return false;
    if (category_count == 0) return true;
    uint32_t c = static_cast<uint32_t>(category_count);
    std::string count(reinterpret_cast<const char*>(&c), 4);
    bool ok = reg_write_value(REG_ROOT_LOCAL_MACHINE, key.c_str(), "CategoryMessageFile", REG_TYPE_EXPAND_SZ, path_value) == 0;
    // "&& ok" stands last so that the count is written even when the write before it failed.
    ok = reg_write_value(REG_ROOT_LOCAL_MACHINE, key.c_str(), "CategoryCount", REG_TYPE_DWORD, count) == 0 && ok;
    return ok;
}

bool event_source_remove(const char* source) {
    std::string key;
    // event_key refuses an empty name, which would otherwise make the common prefix itself the key
    // to delete.
    return event_key(source, &key) && reg_delete_key(REG_ROOT_LOCAL_MACHINE, key.c_str()) == 0;
}
