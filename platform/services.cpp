// services.cpp -- service state through systemd's systemctl.
#include "platform/services.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/process.h"

namespace {

// The value of "key=value" on a line of its own, or "" when the key is absent.
std::string property(const std::string& text, const char* key) {
    // The "=" is part of the match, so a longer key that merely begins with this one is not taken
    // for it.
    std::string want = std::string(key) + "=";
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, want.size(), want) == 0) return text.substr(at + want.size(), end - at - want.size());
        at = end + 1;
    }
    return "";
}

// As sd_booted() decides it: systemd runs when its run-time folder exists.
bool systemd_runs() {
    struct stat st;
    return stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

sys_service_state sys_service_state_from_show(const char* text) {
    std::string t = text ? text : "";
    std::string load = property(t, "LoadState");
    std::string active = property(t, "ActiveState");
    // The load state is judged first, since systemd also reports a unit it cannot find as
    // inactive, which would otherwise read as stopped.
    if (load == "not-found" || load == "bad-setting" || load == "error" || load == "masked") return SYS_SERVICE_NOT_FOUND;
    if (active.empty()) return SYS_SERVICE_QUERY_FAILED;
    if (active == "active" || active == "reloading") return SYS_SERVICE_RUNNING;
    if (active == "inactive" || active == "failed") return SYS_SERVICE_STOPPED;
    if (active == "deactivating") return SYS_SERVICE_STOPPING;
    return SYS_SERVICE_OTHER;
}

sys_service_state sys_service_query(const char* name) {
    if (!systemd_runs()) return SYS_SERVICE_NOT_FOUND;
    // The "--" ends the options, so a name beginning with a dash is still taken as a unit.
    char* argv[] = {const_cast<char*>("systemctl"), const_cast<char*>("show"),
                    const_cast<char*>("--property=LoadState,ActiveState"), const_cast<char*>("--"),
                    const_cast<char*>(name), nullptr};
    proc_child child;
    if (proc_start(argv, nullptr, PROC_CAPTURE_OUTPUT, &child) != 0) return SYS_SERVICE_NO_MANAGER;
    std::string out;
    char block[4096];
    ptrdiff_t n;
    while ((n = proc_read(child.output_fd, block, sizeof block)) > 0) {
        // Beyond the cap the output is read but dropped; if reading stopped instead, systemctl
        // could block on a full pipe and proc_wait would hang.
        if (out.size() < 65536) out.append(block, static_cast<size_t>(n));
    }
    proc_close_fd(&child.output_fd);
    int32_t status = proc_wait(&child);
    sys_service_state state = sys_service_state_from_show(out.c_str());
    // The exit status counts only when no state was found in the text; a state that was parsed
    // stands even if systemctl exits with an error.
    if (status != 0 && state == SYS_SERVICE_QUERY_FAILED) return SYS_SERVICE_NO_MANAGER;
    return state;
}
