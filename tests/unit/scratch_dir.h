// A folder of a test's own for the files it writes: made unique (mkdtemp) under $TMPDIR, else
// /tmp, and removed with all it holds when the object goes, after a failed assertion too. Two test
// runs at once never meet in it, and nothing is left behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace moxel_test {

class ScratchDir {
public:
    // `tag` starts the folder's name, so a folder left by a crash shows which test made it.
    explicit ScratchDir(std::string_view tag = "moxel-test") {
        const char* root = std::getenv("TMPDIR");
        std::string pattern = (root && *root ? std::string(root) : std::string("/tmp")) + "/";
        pattern.append(tag).append("-XXXXXX");
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
        path_ = pattern;
    }
    ~ScratchDir() { remove(); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }
    // The path of `name` inside the folder.
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

    // Removes the folder now (a test that checks what an empty place looks like afterwards).
    void remove() {
        if (path_.empty()) return;
        std::error_code ec;
        allow_removal(path_);
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

private:
    // Tests make read-only files and folders on purpose; give the owner write access back first,
    // following no symbolic link out of the folder.
    static void allow_removal(const std::filesystem::path& dir) {
        struct stat st {};
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
        chmod(dir.c_str(), st.st_mode | S_IRWXU);
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            allow_removal(it->path());
    }

    std::string path_;
};

// Writes the bytes as the whole file (a failure to open it fails the test).
inline void write_bytes(const std::string& path, std::string_view bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) FAIL() << "cannot write " << path << ": " << std::strerror(errno);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// All the bytes of a file, "<missing>" when it cannot be read.
inline std::string read_bytes(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

}  // namespace moxel_test
