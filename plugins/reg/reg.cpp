// moxel_reg: reg get | set | type | del(ete) over the registry store of lib/registry, under the
// command words reg and registry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/registry.h"
#include "plugins/framework/framework.h"

// Reads, writes, names the type of and deletes registry values for scripts, with both command
// words bound to the same function. dorvoCommandReg cuts the path at its first backslash into a
// hive, which hive_of turns into a root number, and an unescaped subkey, then picks the action
// from the second word. get_value and set_value both take their options from read_flags and
// convert between script text and the raw bytes that lib/registry stores. The two conversions have
// to agree on byte layout, or a value written by set would not read back through get.
MOXEL_PLUGIN_IDENTITY(108, "20191201", "Moxel Registry Handling Plugin", false);
MOXEL_PLUGIN_COMMANDS("reg", "registry");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandReg", "dorvoCommandReg");

namespace {

// These are the Windows registry type numbers; they go into the store as they are and come back
// from it in the same form.
constexpr uint32_t T_NONE = 0, T_SZ = 1, T_EXPAND = 2, T_BINARY = 3, T_DWORD = 4, T_MULTI = 7, T_QWORD = 11;

// The table is indexed by the type number, so its order is fixed. It covers 0 to 8; 11 lies
// outside it and is tested separately, and 9 or 10 comes out as REG_UNKNOWN.
const char* type_name(uint32_t type) {
    static const char* const names[] = {"REG_NONE",  "REG_SZ",   "REG_EXPAND_SZ", "REG_BINARY",
                                        "REG_DWORD", "REG_DWORD_BIG_ENDIAN", "REG_LINK", "REG_MULTI_SZ",
                                        "REG_RESOURCE_LIST"};
    if (type < sizeof names / sizeof names[0]) return names[type];
    return type == T_QWORD ? "REG_QWORD" : "REG_UNKNOWN";
}

// Matches the full hive name without regard to case; short forms such as HKCU are not in the
// table. On false, root is left untouched.
bool hive_of(const std::string& name, uint32_t* root) {
    static const struct {
        const char* name;
        uint32_t root;
    } hives[] = {{"HKEY_CLASSES_ROOT", 0x80000000u}, {"HKEY_CURRENT_USER", 0x80000001u},
                 {"HKEY_LOCAL_MACHINE", 0x80000002u}, {"HKEY_USERS", 0x80000003u},
                 {"HKEY_CURRENT_CONFIG", 0x80000005u}};
    for (const auto& h : hives)
        if (strcasecmp(name.c_str(), h.name) == 0) {
            *root = h.root;
            return true;
        }
    return false;
}

// A backslash followed by a character is dropped and the character kept.
std::string remove_backslash_escapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // A backslash at the very end has nothing to escape and is kept. After a pair the second
        // backslash is output and passed, so it does not escape what follows.
        if (text[i] == '\\' && i + 1 < text.size()) i++;
        out += text[i];
    }
    return out;
}

// The reverse of remove_backslash_escapes, used on text that get returns: C:\temp becomes
// C:\\temp.
std::string double_backslash(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

struct flags {
    uint32_t type = T_SZ;
    bool list = false;       // -list (rather than -multiline) for REG_MULTI_SZ
    // Points into argv, so it lasts no longer than the command call.
    const char* binary_var = nullptr;
};

flags read_flags(int argc, char** argv) {
    flags f;
    // Starts at the word after the value name, so that "reg set key name -binary var", which has
    // no separate value word, is recognised. Unknown words are passed over. Each flag replaces the
    // whole struct, so the last one wins and no variable name survives from an earlier -binary.
    for (int i = 4; i < argc; i++) {
        const char* w = argv[i];
        if (strcmp(w, "-string") == 0) f = {T_SZ, false, nullptr};
        else if (strcmp(w, "-expand") == 0) f = {T_EXPAND, false, nullptr};
        else if (strcmp(w, "-dword") == 0) f = {T_DWORD, false, nullptr};
        else if (strcmp(w, "-qword") == 0) f = {T_QWORD, false, nullptr};
        else if (strcmp(w, "-multiline") == 0) f = {T_MULTI, false, nullptr};
        else if (strcmp(w, "-list") == 0) f = {T_MULTI, true, nullptr};
        else if (strcmp(w, "-binary") == 0) {
            f = {T_BINARY, false, i + 1 < argc ? argv[i + 1] : nullptr};
            // Steps over the variable name, so that a variable called -list is not taken for a
            // flag.
            i++;
        }
    }
    return f;
}

// The strings of a REG_MULTI_SZ block: each ends at a NUL; an empty string ends the block.
std::vector<std::string> multi_strings(const std::string& data) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < data.size()) {
        size_t end = data.find('\0', at);
        // A block whose last string lacks its NUL still gives that string.
        if (end == std::string::npos) end = data.size();
        if (end == at) break;
        out.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string list_text(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); i++) {
        if (i) out += ' ';
        const std::string& s = items[i];
        // Braces keep an empty item or one with blanks together as one list element: "a b" and "c"
        // become {a b} c.
        if (s.empty() || s.find_first_of(" \t") != std::string::npos) out += "{" + s + "}";
        else out += s;
    }
    return out;
}

int get_value(moxelInterp* interp, int argc, char** argv, uint32_t root, const std::string& subkey) {
    flags f = read_flags(argc, argv);
    uint32_t type = 0;
    std::string data;
    // A failed read fails with a code, and no earlier result is left standing.
    if (reg_read_value(root, subkey.c_str(), argv[3], &type, &data) != 0) {
        moxel_set_result(interp, "");
        return 1;
    }
    char number[32];
    // The size is checked before the copy; a number stored with too few bytes falls through to the
    // text branch at the end.
    if (type == T_DWORD && data.size() >= 4) {
        uint32_t v = 0;
        memcpy(&v, data.data(), 4);
        snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(v));
        moxel_set_result(interp, number);
    } else if (type == T_QWORD && data.size() >= 8) {
        int64_t v = 0;
        memcpy(&v, data.data(), 8);
        // Printed as signed, unlike a DWORD: eight 0xFF bytes read as -1, four of them as
        // 4294967295.
        snprintf(number, sizeof number, "%lld", static_cast<long long>(v));
        moxel_set_result(interp, number);
    } else if (type == T_MULTI) {
        std::vector<std::string> items = multi_strings(data);
        std::string out;
        if (f.list) out = list_text(items);
        else
            for (const std::string& s : items) out += s + "\r\n";
        moxel_set_result(interp, out.c_str());
    } else if (type == T_BINARY && f.type == T_BINARY && f.binary_var) {
        // The bytes go to the named variable, and the result only tells whether that worked.
        // Without -binary and a variable name, binary data takes the text branch instead.
        moxel_set_result(interp, moxel_set_var_bytes(interp, f.binary_var, data.data(), data.size()) == 0 ? "1" : "0");
    } else {
        // Going through c_str() cuts the data at its first NUL, which drops a stored terminator
        // before the backslashes are doubled.
        moxel_set_result(interp, double_backslash(std::string(data.c_str())).c_str());
    }
    return 0;
}

int set_value(moxelInterp* interp, int argc, char** argv, uint32_t root, const std::string& subkey) {
    flags f = read_flags(argc, argv);
    const char* text = argv[4];
    std::string data;
    if (f.type == T_SZ || f.type == T_EXPAND) {
        data = text;
    } else if (f.type == T_DWORD || f.type == T_QWORD) {
        long long v = strtoll(text, nullptr, 10);
        if (f.type == T_DWORD) {
            // Only the upper side is refused. A negative number wraps into its low 32 bits, so -1
            // is stored as 0xFFFFFFFF and get shows 4294967295.
            if (v > 4294967295LL) {
                ConsolePrintf("reg set: Error: DWORD overflow: %s (%lld) > 4294967295 (use -qword)\n", text, v);
                return 1;
            }
            uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(v));
            data.assign(reinterpret_cast<const char*>(&low), 4);
        } else {
            data.assign(reinterpret_cast<const char*>(&v), 8);
        }
    } else if (f.type == T_MULTI) {
        std::vector<std::string> items;
        if (f.list) {
            char** parts = nullptr;
            int n = moxel_host.split_list ? moxel_host.split_list(text, &parts, 0) : -1;
            if (n < 0) {
                // The command itself succeeds here; the script learns from the result "0" that
                // nothing was written.
                moxel_set_result(interp, "0");
                return 0;
            }
            for (int i = 0; i < n; i++) items.emplace_back(parts[i]);
            // Freed only after every part has been copied into items.
            if (moxel_host.free_string_array) moxel_host.free_string_array(&parts, n);
        } else {
            // Lines end at CR LF; a bare LF ends one too, as scripts write them.
            std::string cur;
            for (const char* p = text; *p; p++) {
                if (*p == '\n') {
                    if (!cur.empty() && cur.back() == '\r') cur.pop_back();
                    items.push_back(cur);
                    cur.clear();
                } else {
                    cur += *p;
                }
            }
            // Text after the last line end is an item too, while a final line end adds no empty
            // one: "a\r\nb" and "a\r\nb\r\n" both give a and b.
            if (!cur.empty()) items.push_back(cur);
        }
        for (const std::string& s : items) data += s + '\0';
        // The extra NUL is the empty string at which multi_strings stops: a and b are stored as
        // five bytes, a NUL b NUL NUL.
        data += '\0';
    } else if (f.type == T_BINARY) {
        auto* view = f.binary_var && moxel_host.get_var
                         ? reinterpret_cast<moxelVarView*>(moxel_host.get_var(interp, f.binary_var, -1))
                         : nullptr;
        // A positive size is used as it stands, so bytes that include NULs are taken whole;
        // otherwise the length runs to the first NUL. A missing variable counts as empty, and then
        // nothing is written.
        size_t n = view && view->value ? (view->size > 0 ? static_cast<size_t>(view->size) : strlen(view->value)) : 0;
        if (n == 0) {
            moxel_set_result(interp, "0");
            return 0;
        }
        data.assign(view->value, n);
    }
    moxel_set_result(interp, reg_write_value(root, subkey.c_str(), argv[3], f.type, data) == 0 ? "1" : "0");
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCommandReg(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 3) {
            ConsolePrintf("%s %s: Syntax is: %s \n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        const char* sub = argv[1];
        std::string path = argv[2];
        size_t cut = path.find('\\');
        std::string hive = path.substr(0, cut);
        uint32_t root = 0;
        // A path without a backslash is refused even when it names a hive, and this has to come
        // before substr(cut), which would throw on npos.
        if (cut == std::string::npos || !hive_of(hive, &root)) {
            ConsolePrintf("reg %s: %s is not a valid registry hive\n", sub, hive.c_str());
            return 1;
        }
        std::string rest = path.substr(cut);
        size_t lead = rest.find_first_not_of('\\');
        // Leading backslashes go first, then the escapes: HKEY_USERS\\a\\b gives the subkey a\b. A
        // path with only backslashes after the hive gives an empty subkey.
        std::string subkey = remove_backslash_escapes(lead == std::string::npos ? "" : rest.substr(lead));
        moxel_source_line = __LINE__;

        if (strcmp(sub, "get") == 0 && argc >= 4) return get_value(interp, argc, argv, root, subkey);
        if (strcmp(sub, "set") == 0 && argc >= 5) {
            // The key is created before the value is written into it, and an empty subkey is
            // refused, so set does not write directly under a hive.
            if (subkey.empty() || reg_create_key(root, subkey.c_str()) != 0) return moxel_exception_report(argv[0], "Syntax error");
            return set_value(interp, argc, argv, root, subkey);
        }
        if (strcmp(sub, "type") == 0 && argc >= 4) {
            uint32_t type = 0;
            std::string data;
            if (reg_read_value(root, subkey.c_str(), argv[3], &type, &data) != 0) {
                moxel_set_result(interp, "");
                return 1;
            }
            moxel_set_result(interp, type_name(type));
            return 0;
        }
        if (strcmp(sub, "del") == 0 || strcmp(sub, "delete") == 0) {
            if (!reg_key_exists(root, subkey.c_str())) {
                ConsolePrintf("reg del: Failed to open key '%s'\n", hive.c_str());
                return 1;
            }
            bool ok;
            // The word count decides how much goes: with a value name only that value is deleted,
            // without one the key itself.
            if (argc >= 4) {
                ok = reg_delete_value(root, subkey.c_str(), argv[3]) == 0;
                if (!ok) ConsolePrintf("reg del: Failed to delete %s %s from registry\n", argv[2], argv[3]);
            } else {
                ok = reg_delete_key(root, subkey.c_str()) == 0;
                if (!ok) ConsolePrintf("reg del: Failed to delete %s from 32-bit registry\n", argv[2]);
            }
            moxel_set_result(interp, ok ? "1" : "0");
            return 0;
        }
        // Also reached by a known word with too few arguments, such as get without a value name.
        return moxel_exception_report(argv[0], "Command undefined");
    });
}
