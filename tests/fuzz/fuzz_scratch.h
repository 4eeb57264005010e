// A scratch file for the targets that feed real files: in a folder of its own under /tmp, made
// once per process and removed with the file when the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

// The path of the scratch file called name, in a new folder whose name begins with prefix.
inline const std::string& fuzz_scratch_file(const char* prefix, const char* name) {
    static std::string dir, path;
    if (path.empty()) {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        dir = pattern;
        path = dir + "/" + name;
        atexit([] {
            unlink(path.c_str());
            rmdir(dir.c_str());
        });
    }
    return path;
}
