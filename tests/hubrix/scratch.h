// A scratch folder of its own for each test case, removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace hubrix_test {

// Makes a uniquely named folder under /tmp when constructed and deletes it with its contents when
// destroyed; the helpers build paths inside it and move whole files as raw bytes.
struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/hubrix_test_XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
    }
    ~Scratch() {
        std::error_code ec;
        // Owner rights come back first, since a folder left without them could not be emptied; ec
        // keeps the destructor from throwing.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

}  // namespace hubrix_test
