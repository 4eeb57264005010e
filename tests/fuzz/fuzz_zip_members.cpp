// The zip plug-in's member names and members (zip_names.cpp and zip_archive.cpp compiled in, with
// minizip and zlib). Three uses of the input:
// - as a source path: the inner name the sanitiser makes can never climb out (no drive, no ":",
//   no leading "/", no "\", no "." or ".." or empty folder);
// - as an archive, its members listed and read through minizip (over a memfd), every member name
//   sanitised the same way;
// - as a file's bytes: the member the plug-in adds (deflated, encrypted with a password drawn from
//   the input when there is one) reads back with the same bytes and CRC, through minizip (raw and
//   decrypted here when encrypted), and a wrong password does not give them.
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/zip/zip_archive.h"
#include "plugins/zip/zip_names.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

// The input archive, the source file and the archive made: files in memory, named through /proc,
// so that nothing reaches the disk.
int g_fd = -1;
std::string g_memfd_path, g_source, g_made;

std::string memory_file(const char* name, int* fd) {
    int f = memfd_create(name, 0);
    if (f < 0) abort();
    if (fd) *fd = f;
    return "/proc/self/fd/" + std::to_string(f);
}

void check_inner_name(const std::string& name) {
    if (name.empty()) return;
    check(name.find_first_of(":\\") == std::string::npos && name[0] != '/');
    size_t start = 0;
    while (true) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        check(!part.empty() && part != "." && part != "..");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

std::string without_nul(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
    return s;
}

// At most 64 members and 1 MB of inflated bytes an input: a bomb costs no more than that.
void list_archive(const uint8_t* data, size_t size) {
    if (ftruncate(g_fd, 0) != 0 || pwrite(g_fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
    unzFile archive = unzOpen64(g_memfd_path.c_str());
    if (!archive) return;
    size_t budget = 1 << 20;
    std::vector<char> block(65536);
    int rc = unzGoToFirstFile(archive);
    for (int members = 0; rc == UNZ_OK && members < 64; ++members, rc = unzGoToNextFile(archive)) {
        unz_file_info64 info;
        char name[1024];
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        check(strnlen(name, sizeof name) < sizeof name);
        check_inner_name(zip_inner_name(name));
        // An encrypted member raw: this minizip decrypts nothing.
        if (budget == 0 || unzOpenCurrentFile2(archive, nullptr, nullptr, (info.flag & 1) ? 1 : 0) != UNZ_OK) continue;
        int got;
        while (budget > 0 && (got = unzReadCurrentFile(archive, block.data(), static_cast<unsigned>(
                                  std::min(block.size(), budget)))) > 0) {
            check(static_cast<size_t>(got) <= budget);
            budget -= static_cast<size_t>(got);
        }
        unzCloseCurrentFile(archive);
    }
    unzClose(archive);
}

// The traditional PKWARE decryption, written from the application note (this minizip reads no
// encrypted member): the 12-byte header, whose last byte is the CRC's high byte, then the data.
struct keys {
    uint32_t k[3] = {305419896u, 591751049u, 878082192u};
    static uint32_t crc_byte(uint32_t crc, unsigned char c) { return get_crc_table()[(crc ^ c) & 0xff] ^ (crc >> 8); }
    void update(unsigned char c) {
        k[0] = crc_byte(k[0], c);
        k[1] = (k[1] + (k[0] & 0xff)) * 134775813u + 1;
        k[2] = crc_byte(k[2], static_cast<unsigned char>(k[1] >> 24));
    }
    unsigned char decrypt(unsigned char e) {
        uint32_t t = (k[2] | 2) & 0xffff;
        unsigned char c = e ^ static_cast<unsigned char>((t * (t ^ 1)) >> 8);
        update(c);
        return c;
    }
};

bool inflate_raw(const std::string& in, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    out.clear();
    char block[4096];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(block, sizeof block - z.avail_out);
    } while (rc == Z_OK && out.size() < (1u << 20));
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// The member's bytes read back with the password (empty: none); false on any failure, a CRC or
// check byte mismatch included.
bool read_member(const std::string& archive_path, const std::string& inner, const std::string& password,
                 std::string& bytes, unz_file_info64& info) {
    unzFile archive = unzOpen64(archive_path.c_str());
    check(archive != nullptr);
    check(unzLocateFile(archive, inner.c_str(), 1) == UNZ_OK);
    check(unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK);
    int method = 0, level = 0;
    // Raw when encrypted: the bytes as stored, decrypted and inflated here.
    bool raw = !password.empty();
    bool ok = unzOpenCurrentFile2(archive, &method, &level, raw ? 1 : 0) == UNZ_OK;
    std::string stored;
    char block[4096];
    int got = 0;
    while (ok && (got = unzReadCurrentFile(archive, block, sizeof block)) > 0) stored.append(block, static_cast<size_t>(got));
    // A raw read checks no CRC; a plain one checks it at the close.
    if (ok) ok = got == 0 && unzCloseCurrentFile(archive) == UNZ_OK;
    unzClose(archive);
    if (!ok) return false;
    if (!raw) {
        bytes = stored;
        return true;
    }
    check(method == Z_DEFLATED);
    if (stored.size() < 12) return false;
    keys k;
    for (unsigned char c : password) k.update(c);
    std::string plain;
    for (unsigned char c : stored) plain += static_cast<char>(k.decrypt(c));
    if (static_cast<unsigned char>(plain[11]) != static_cast<unsigned char>(info.crc >> 24)) return false;
    if (!inflate_raw(plain.substr(12), bytes)) return false;
    return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) == info.crc;
}

// The first line names the member and (from its first blank on) the password; the rest is the file.
void add_and_read_back(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t lf = input.find('\n');
    std::string first = without_nul(input.substr(0, std::min<size_t>(lf, 200)));
    std::string content = lf == std::string::npos ? "" : input.substr(lf + 1);
    size_t blank = first.find(' ');
    std::string password = blank == std::string::npos ? "" : first.substr(blank + 1);
    std::string inner = zip_inner_name(first.substr(0, blank));
    check_inner_name(inner);
    if (inner.empty()) inner = "member";

    FILE* f = fopen(g_source.c_str(), "wb");
    check(f && fwrite(content.data(), 1, content.size(), f) == content.size() && fclose(f) == 0);
    zipFile archive = zipOpen64(g_made.c_str(), APPEND_STATUS_CREATE);
    check(archive != nullptr);
    check(zip_add_file(archive, inner, g_source, password) == 0);
    check(zip_add_file(archive, "", g_source, password) == kZipFaultyArguments);
    check(zip_add_file(archive, "missing", "/proc/self/fd/none", password) == kZipOpenFailed);
    check(zipClose(archive, nullptr) == ZIP_OK);

    std::string bytes;
    unz_file_info64 info;
    check(read_member(g_made, inner, password, bytes, info));
    check(bytes == content && info.uncompressed_size == content.size());
    uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    check(info.crc == crc && (info.flag & 1) == (password.empty() ? 0u : 1u) && info.compression_method == Z_DEFLATED);
    // The encryption header's random bytes differ from run to run: only a long member makes a wrong
    // password's noise certain to fail.
    if (password.empty() || content.size() < 16) return;
    std::string wrong = password + "x";
    check(!read_member(g_made, inner, wrong, bytes, info) || bytes != content);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_memfd_path = memory_file("moxel-fuzz-zip", &g_fd);
    g_source = memory_file("moxel-fuzz-zip-source", nullptr);
    g_made = memory_file("moxel-fuzz-zip-made", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = without_nul(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 512)));
    check_inner_name(zip_inner_name(path));
    list_archive(data, size);
    add_and_read_back(data, size);
    return 0;
}
