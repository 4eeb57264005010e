// The registry store (lib/registry.*) in a scratch folder of its own, made once per process and
// removed at exit. The input, cut at NUL bytes, is a key path and then names and data: what is
// written reads back, as the last write of each name (case ignored) left it, and the listing
// names exactly those. The whole input is also laid down as a key's "values" file: whatever it
// holds, every name listed reads, and a new write keeps the values that read before it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lib/registry.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

std::string g_store;

void remove_store() {
    std::error_code ignored;
    if (!g_store.empty()) std::filesystem::remove_all(g_store, ignored);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

struct stored {
    std::string name;
    uint32_t type;
    std::string data;
};

// Each read parses the whole file again: a few names stand for the rest.
constexpr size_t kReads = 12;

void check_reads(uint32_t root, const char* key, const std::map<std::string, stored>& want) {
    size_t reads = 0;
    for (const auto& [key_name, v] : want) {
        if (++reads > kReads) break;
        uint32_t type = 0;
        std::string data;
        fuzz_check(reg_read_value(root, key, v.name.c_str(), &type, &data) == 0);
        fuzz_check(type == v.type && data == v.data);
    }
    std::vector<std::string> names;
    fuzz_check(reg_list_values(root, key, &names) == 0);
    fuzz_check(names.size() == want.size());
    for (const std::string& n : names) fuzz_check(want.count(lower(n.c_str())) == 1);
}

void corrupt_file(std::string_view bytes) {
    const uint32_t root = REG_ROOT_CURRENT_USER;
    std::string folder = g_store + "/hkey_current_user/corrupt";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/values", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::string> names;
    fuzz_check(reg_list_values(root, "corrupt", &names) == 0);
    std::map<std::string, stored> before;
    for (const std::string& n : names) {
        if (before.size() == kReads) break;
        stored v{n, 0, ""};
        // Every listed name reads (one holding a NUL by the name before it).
        fuzz_check(reg_read_value(root, "corrupt", n.c_str(), &v.type, &v.data) == 0);
        fuzz_check(before.emplace(lower(n.c_str()), v).second);
    }
    fuzz_check(reg_read_value(root, "corrupt", "no such value\x01", nullptr, nullptr) == 2);
    stored fresh{"Fresh", REG_TYPE_BINARY, std::string(bytes.substr(0, 40))};
    fuzz_check(reg_write_value(root, "corrupt", fresh.name.c_str(), fresh.type, fresh.data) == 0);
    before[lower(fresh.name)] = fresh;
    std::vector<std::string> after;
    fuzz_check(reg_list_values(root, "corrupt", &after) == 0);
    bool had = false;
    for (const std::string& n : names) had = had || lower(n.c_str()) == "fresh";
    fuzz_check(after.size() == names.size() + (had ? 0 : 1));
    for (const auto& [key_name, v] : before) {
        uint32_t type = 0;
        std::string data;
        fuzz_check(reg_read_value(root, "corrupt", v.name.c_str(), &type, &data) == 0);
        fuzz_check(type == v.type && data == v.data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed where there is one: on a disk each write's fsync would cost a hundredfold.
    // Else the current folder, which run.sh makes a work folder under build-fuzz.
    std::error_code e;
    std::string base = std::filesystem::is_directory("/dev/shm", e) && access("/dev/shm", W_OK) == 0
                           ? "/dev/shm"
                           : std::filesystem::current_path().string();
    std::string pattern = base + "/moxel-fuzz-registry-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    g_store = pattern;
    setenv("MOXEL_REGISTRY", g_store.c_str(), 1);
    atexit(remove_store);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ignored;
    std::filesystem::remove_all(g_store + "/hkey_current_user", ignored);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    corrupt_file(input);

    std::vector<std::string> tokens;
    size_t at = 0;
    for (;;) {
        size_t cut = input.find('\0', at);
        tokens.emplace_back(input.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
        if (cut == std::string_view::npos) break;
        at = cut + 1;
    }
    const uint32_t root = REG_ROOT_CURRENT_USER;
    // The key path from the input; a refused one (87) or one the file system cannot hold (1018)
    // gives way to a plain one.
    std::string key = "fuzz\\" + tokens[0];
    int made = reg_create_key(root, key.c_str());
    fuzz_check(made == 0 || made == 87 || made == 1018);
    if (made != 0) key = "fuzz\\plain";
    fuzz_check(reg_create_key(root, key.c_str()) == 0 && reg_key_exists(root, key.c_str()));

    std::map<std::string, stored> want;
    // A few names are enough for the store's logic; each write rewrites the whole file.
    for (size_t i = 1; i < tokens.size() && i < 17; i += 2) {
        stored v{tokens[i], static_cast<uint32_t>(tokens[i].size() % 8), i + 1 < tokens.size() ? tokens[i + 1] : ""};
        fuzz_check(reg_write_value(root, key.c_str(), v.name.c_str(), v.type, v.data) == 0);
        want[lower(v.name)] = v;
    }
    // Data of any bytes, NUL included.
    stored whole{"whole", REG_TYPE_BINARY, std::string(input)};
    fuzz_check(reg_write_value(root, key.c_str(), whole.name.c_str(), whole.type, whole.data) == 0);
    want[lower(whole.name)] = whole;
    check_reads(root, key.c_str(), want);
    // A key made is a key, even where its name is that of the values file.
    std::string sub = key + "\\values";
    fuzz_check(reg_create_key(root, sub.c_str()) != 0 || reg_key_exists(root, sub.c_str()));

    // Deleting every other name leaves the rest.
    bool drop = true;
    for (auto it = want.begin(); it != want.end();) {
        if (drop) {
            fuzz_check(reg_delete_value(root, key.c_str(), it->second.name.c_str()) == 0);
            fuzz_check(reg_read_value(root, key.c_str(), it->second.name.c_str(), nullptr, nullptr) == 2);
            it = want.erase(it);
        } else {
            ++it;
        }
        drop = !drop;
    }
    check_reads(root, key.c_str(), want);
    return 0;
}
