// The configuration reader: the input is written to a file and read for the section and key its
// first line names ("section key"); then the prompt's $-macros are expanded over the input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "lib/config.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    char name[] = "/tmp/moxel-fuzz-config-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) abort();
    close(fd);
    g_path = name;
    atexit([] { unlink(g_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(g_path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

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
