/*
 * Turns one source file into one archive member. zip_add_file reads the whole file into memory,
 * computes the CRC of the plain bytes, deflates them, optionally encrypts the deflated bytes, and
 * writes the outcome through minizip in raw mode. That order matters: the encryption header needs
 * the CRC, and encrypted data would no longer compress. Source, deflated and encrypted copies live
 * in memory, so the cost grows with the file's size.
 */
#include "plugins/zip/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "platform/filesystem.h"

namespace {

// Members from this size on get ZIP64 records.
constexpr int64_t kZip64From = 0xffffffffLL;

// Reads the whole source file.
uint32_t read_source(const std::string& given, std::vector<unsigned char>& bytes, time_t& mtime) {
    // A drive form ("C:\\data\\a.txt") names its file through the drive table.
    char mapped[4096];
    if (!fs_map_drive_path(given.c_str(), mapped, sizeof mapped)) return kZipOpenFailed;
    std::string path = mapped;
    fs_find_data data;
    // Attribute bit 0x10 marks a directory, as kDirectory does in zip_names.cpp; a folder cannot
    // be added as a member.
    if (!fs_stat(path.c_str(), &data) || (data.attributes & 0x10)) return kZipOpenFailed;
    mtime = static_cast<time_t>(data.write_time);
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return kZipOpenFailed;
    bytes.clear();
    unsigned char block[65536];
    size_t got;
    // Growing the vector can throw when memory runs out; the handler closes the file and turns the
    // exception into a code, so one huge file fails alone.
    try {
        while ((got = fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + got);
    } catch (...) {
        fclose(f);
        return kZipNoMemory;
    }
    // fread returns 0 both at the end and on an error, and only ferror tells them apart; it has to
    // be asked before fclose.
    bool failed = ferror(f) != 0;
    fclose(f);
    return failed ? kZipReadFailed : 0;
}

// Raw deflate (RFC 1951) of the whole file.
bool deflate_raw(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream z{};
    // The negative window size asks for deflate data without zlib's header and checksum, the form
    // a ZIP member holds.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, in.size()) + 16);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.next_out = out.data();
    size_t in_left = in.size(), out_done = 0;
    int rc;
    do {
        // zlib's counters are 32-bit, so both sides are offered at most 1 GiB per call and larger
        // buffers pass through in several rounds.
        uInt chunk_in = static_cast<uInt>(std::min<size_t>(in_left, 1u << 30));
        z.avail_in = chunk_in;
        z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - out_done, 1u << 30));
        unsigned char* before = z.next_out;
        // Z_FINISH is given only when this chunk holds all the remaining input. For 2.5 GiB
        // consumed in full chunks, two calls use Z_NO_FLUSH and the last 0.5 GiB finishes the
        // stream.
        rc = deflate(&z, in_left == chunk_in ? Z_FINISH : Z_NO_FLUSH);
        // Only what deflate really consumed is subtracted; input left in avail_in is offered again
        // in the next round.
        in_left -= chunk_in - z.avail_in;
        out_done += static_cast<size_t>(z.next_out - before);
    } while (rc == Z_OK || (rc == Z_BUF_ERROR && in_left > 0));
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return false;
    out.resize(out_done);
    return true;
}

// The traditional PKWARE encryption (application note 6.1): a 12-byte header whose last byte is
// the CRC's high byte, then the data, both through the three keys.
struct zip_keys {
    uint32_t k[3] = {305419896u, 591751049u, 878082192u};
    const z_crc_t* table = get_crc_table();
    uint32_t crc_byte(uint32_t crc, unsigned char c) const { return table[(crc ^ c) & 0xff] ^ (crc >> 8); }
    void update(unsigned char c) {
        k[0] = crc_byte(k[0], c);
        k[1] = (k[1] + (k[0] & 0xff)) * 134775813u + 1;
        k[2] = crc_byte(k[2], static_cast<unsigned char>(k[1] >> 24));
    }
    unsigned char stream() const {
        // Masking to 16 bits keeps the product within uint32_t: the largest, 65535 * 65534, is
        // still below 2^32.
        uint32_t t = (k[2] | 2) & 0xffff;
        return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
    }
    unsigned char encrypt(unsigned char c) {
        // The stream byte is taken before update, and update gets the plain byte, not the
        // encrypted one. A reader can only follow the keys if this order is kept.
        unsigned char e = c ^ stream();
        update(c);
        return e;
    }
};

void encrypt_traditional(std::vector<unsigned char>& data, const std::string& password, uint32_t crc) {
    zip_keys keys;
    for (unsigned char c : password) keys.update(c);
    unsigned char header[12];
    std::random_device device;
    // Random leading bytes make the same file and password give different output each time.
    for (int i = 0; i < 11; ++i) header[i] = static_cast<unsigned char>(device());
    // A reader compares this byte after decrypting to detect most wrong passwords; for CRC
    // 0xCBF43926 it is 0xCB.
    header[11] = static_cast<unsigned char>(crc >> 24);
    std::vector<unsigned char> out(12 + data.size());
    // The header passes through the same keys first, so the data continues from the state the
    // header left.
    for (int i = 0; i < 12; ++i) out[i] = keys.encrypt(header[i]);
    for (size_t i = 0; i < data.size(); ++i) out[12 + i] = keys.encrypt(data[i]);
    data.swap(out);
}

}  // namespace

// Deflated, encrypted with the password when there is one, with the file's time.
uint32_t zip_add_file(zipFile archive, const std::string& inner, const std::string& path, const std::string& password) {
    // zip_inner_name gives an empty name for paths such as ".." or "C:", which leave nothing to
    // store.
    if (inner.empty()) return kZipFaultyArguments;
    std::vector<unsigned char> bytes;
    time_t mtime = 0;
    uint32_t code = read_source(path, bytes, mtime);
    if (code) return code;
    zip_fileinfo info{};
    struct tm local{};
    localtime_r(&mtime, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // tm_year counts from 1900, so 124 becomes 2024; the month stays 0 to 11, as minizip expects.
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < bytes.size();) {
        uInt n = static_cast<uInt>(std::min<size_t>(bytes.size() - at, 1u << 30));
        crc = crc32(crc, bytes.data() + at, n);
        at += n;
    }
    // Deflated here and handed over raw, so that the encryption is ours (bit 0 of the flags).
    std::vector<unsigned char> packed;
    if (!deflate_raw(bytes, packed)) return kZipNoMemory;
    if (!password.empty()) encrypt_traditional(packed, password, static_cast<uint32_t>(crc));
    int zip64 = static_cast<int64_t>(bytes.size()) >= kZip64From ? 1 : 0;
    // The 1 after the compression level selects raw mode: minizip stores the bytes as given and
    // does not deflate them again.
    if (zipOpenNewFileInZip4_64(archive, inner.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, password.empty() ? 0 : 1, zip64) != ZIP_OK)
        return kZipWriteFailed;
    for (size_t at = 0; at < packed.size();) {
        unsigned n = static_cast<unsigned>(std::min<size_t>(packed.size() - at, 1u << 30));
        if (zipWriteInFileInZip(archive, packed.data() + at, n) != ZIP_OK) {
            // The entry is closed even after a failed write, so the archive is not left with a
            // member open; the write error already decides the code.
            zipCloseFileInZipRaw64(archive, bytes.size(), crc);
            return kZipWriteFailed;
        }
        at += n;
    }
    // In raw mode minizip never sees the plain data, so its size and CRC must be supplied here.
    return zipCloseFileInZipRaw64(archive, bytes.size(), crc) == ZIP_OK ? 0 : kZipWriteFailed;
}
