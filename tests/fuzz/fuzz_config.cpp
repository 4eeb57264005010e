// The configuration reader: the input is written to a file and read for the section and key its
// first line names ("section key"); then the prompt's $-macros are expanded over the input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "lib/config.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// The "file" lives in memory and has a name only through /proc: no run, not even one that ends in
// a crash or a time-out, leaves a file behind.
int g_fd = -1;
std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    g_fd = memfd_create("moxel-fuzz-config", 0);
    if (g_fd < 0) abort();
    g_path = "/proc/self/fd/" + std::to_string(g_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(g_fd, 0) != 0) abort();
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(g_fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) abort();
        done += static_cast<size_t>(n);
    }

    char* text = fuzz_text(data, size);
    std::string first(text, strcspn(text, "\r\n"));
    std::string section = first.substr(0, first.find(' '));
    std::string key = first.find(' ') == std::string::npos ? "key" : first.substr(first.find(' ') + 1);
    if (section.empty()) section = "Settings";
    if (key.empty()) key = "key";
    char* value = ini_read_value(g_path.c_str(), section.c_str(), key.c_str());
    if (value && strlen(value) > 255) abort();
    int32_t setting = 7;
    int found = ini_read_bool(g_path.c_str(), section.c_str(), key.c_str(), &setting);
    if (found != 0 && found != 1) abort();
    if (setting != 0 && setting != 1) abort();
    if (!found && setting != 0) abort();

    struct tm record = {};
    record.tm_year = 124;
    record.tm_mon = static_cast<int>(size % 12);
    record.tm_mday = 1 + static_cast<int>(size % 28);
    record.tm_wday = static_cast<int>(size % 7);
    record.tm_hour = 13;
    expand_macros(&text, &record);
    free(text);
    return 0;
}
