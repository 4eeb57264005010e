// The event log through the system log (see eventlog.h).
#include "lib/eventlog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

int event_priority(int32_t type) {
    switch (type) {
    case 1: return LOG_ERR;
    case 2: return LOG_WARNING;
    case 8: return LOG_NOTICE;
    case 16: return LOG_WARNING;
    default: return LOG_INFO;
    }
}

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

bool event_report(const char* source, int32_t type, const char* first, const char* second) {
    const char* path = getenv("MOXEL_SYSLOG_SOCKET");
    if (!path || !*path) path = "/dev/log";
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof addr.sun_path) return false;
    strcpy(addr.sun_path, path);
    char* message = event_message(type, first, second);
    if (!message) return false;
    char stamp[32];
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &t);
    std::string src = source ? source : "";
    for (char& c : src)
        if (c == '\r' || c == '\n' || c == ' ') c = '_';
    std::string line = "<" + std::to_string(LOG_USER | event_priority(type)) + ">" + stamp + " " + src + "[" +
                       std::to_string(getpid()) + "]: " + message;
    free(message);
    bool sent = false;
    for (int kind : {SOCK_DGRAM, SOCK_STREAM}) {
        int s = socket(AF_UNIX, kind | SOCK_CLOEXEC, 0);
        if (s < 0) continue;
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            std::string out = kind == SOCK_STREAM ? line + '\n' : line;
            sent = send(s, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
        }
        close(s);
        if (sent) break;
    }
    return sent;
}
