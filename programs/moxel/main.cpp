// moxel: runs a script file.  moxel FILE [ARGS...]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "platform/terminal.h"

static bool read_script(const char* path, std::string& text) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: moxel FILE [ARGS...]\n");
        return 2;
    }
    std::string script;
    if (!read_script(argv[1], script)) {
        fprintf(stderr, "moxel: cannot read '%s': %s\n", argv[1], strerror(errno));
        return 2;
    }
    static moxelInterp interp;
    memset(&interp, 0, sizeof interp);
    moxelInitInterp(&interp);
    moxelRegisterCoreCommands(&interp, 0);

    int code = moxelEval(&interp, script.c_str(), 0);
    term_flush_all();
    return code == MOXEL_OK || code == MOXEL_RETURN ? 0 : 1;
}
