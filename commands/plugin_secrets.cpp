// plugin_secrets.cpp -- the secret words of the plug-in commands: the word after each option that
// takes a user or a password.
#include "commands/plugin_secrets.h"

#include <strings.h>

#include <cstring>

#include "core/errors.h"

namespace {

struct secret_options {
    const char* command;
    const char* options[3];  // options whose next word is secret, nullptr-ended
};

const secret_options kSecretOptions[] = {
    {"sendmail", {"-u", "-p", nullptr}},
    {"ftp", {"-u", "-p", nullptr}},
    {"zip", {"-p", nullptr, nullptr}},
    {"qvx", {"-password", nullptr, nullptr}},
};

}  // namespace

int moxelPluginSecretArg(int argc, char** argv, int index) {
    if (!argv || index < 2 || index >= argc || !argv[0] || !argv[index - 1]) return 0;
    for (const secret_options& s : kSecretOptions) {
        if (strcasecmp(argv[0], s.command) != 0) continue;
        for (const char* const* o = s.options; *o; ++o)
            if (strcasecmp(argv[index - 1], *o) == 0) return 1;
    }
    return 0;
}

int moxelPluginSecretNamed(const char* text, size_t len) {
    if (!text) return 0;
    for (const secret_options& s : kSecretOptions)
        if (moxelTextMayCommand(text, len, s.command, strlen(s.command), true)) return 1;
    return 0;
}
