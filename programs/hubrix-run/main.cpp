// hubrix-run: what rundll32 does for a Windows DLL. It loads LIBRARY, finds ENTRY and calls it
// as ENTRY(window, instance, command, show) with the rest of the command line as one text and the
// show command 10 (SW_SHOWDEFAULT, what rundll32 passes).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/framework/dll_call.h"

namespace {

using entry_point = void (*)(intptr_t window, intptr_t instance, const char* command, int32_t show);

int usage(FILE* to) {
    fputs("usage: hubrix-run LIBRARY,ENTRY [COMMAND...]\n"
          "  Loads LIBRARY (hubrix145 is found beside the program and in the plug-in folder), and\n"
          "  calls ENTRY(0, module, \"COMMAND...\", 10) with the words of COMMAND joined by blanks.\n"
          "  example: hubrix-run hubrix145,Run Gcd,12,18\n",
          to);
    return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(stderr);
    if (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "/?") == 0) return usage(stdout);
    std::string target = argv[1];
    size_t comma = target.rfind(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == target.size()) return usage(stderr);
    std::string library = target.substr(0, comma), entry = target.substr(comma + 1);
    std::string command;
    for (int i = 2; i < argc; i++) {
        if (i > 2) command += ' ';
        command += argv[i];
    }
    dll_module module = dll_load(library.c_str());
    if (!module) {
        fprintf(stderr, "hubrix-run: cannot load %s: %s\n", library.c_str(), dll_load_error());
        return 1;
    }
    int32_t error = 0;
    void* address = dll_find_function(module, entry.c_str(), &error);
    if (!address) {
        fprintf(stderr, "hubrix-run: %s has no entry %s\n", library.c_str(), entry.c_str());
        dll_free(module);
        return 1;
    }
    auto run = reinterpret_cast<entry_point>(address);
    run(0, reinterpret_cast<intptr_t>(module), command.c_str(), 10);
    fflush(stdout);
    dll_free(module);
    return 0;
}
