// moxel_ini: the ini command, keys of INI files read, written and exchanged with arrays.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/files.h"
#include "lib/strings.h"
#include "plugins/framework/framework.h"
#include "plugins/ini/ini_file.h"

// Turns the words of an ini command into one read or write of an INI file and leaves the outcome
// as the interpreter's result. dorvoINI checks the word count before it picks a handler, so the
// handlers index their fixed argv positions without checks of their own. Each handler resolves the
// file name through full_path, calls a function of ini_file.h and normally ends in answer, which
// enforces the size limits. The array forms also read or fill interpreter variables through
// moxel_host.
MOXEL_PLUGIN_IDENTITY(107, "20191201", "INI File Handling Plugin", false);
MOXEL_PLUGIN_COMMANDS("ini");
MOXEL_PLUGIN_FUNCTIONS("dorvoINI");

MOXEL_PLUGIN_EXPORT int _lib_cleanup(int) { return 0; }

namespace {

constexpr int kVarArray = 2;

// Returns the command's code along with setting the result: 0, or 1 with an empty result when the
// text exceeds either limit.
int answer(moxelInterp* interp, const std::string& text) {
    // A value read from a file may be longer than any value may be.
    if (text.size() > g_moxel_value_limit || text.size() > MOXEL_MAX_VALUE) {
        ConsolePrintf("ini: Value too long (%zu bytes)\r\n", text.size());
        moxel_set_result(interp, "");
        return 1;
    }
    moxel_set_result(interp, text.c_str());
    return 0;
}

// The file as a full path against the current folder; false when it has none within the limit.
bool full_path(const char* file, std::string* out) {
    // The buffer starts empty, so a call that leaves it untouched counts as having found no path.
    char full[MAX_PATH_TEXT + 1] = "";
    get_full_path(file, full);
    *out = full;
    return !out->empty();
}

// The words match in any letter case. A text such as "on" is neither true nor false, and read_key
// and write_key treat that differently: the one reports an error, the other stores "False".
bool is_true(const char* v) { return !strcasecmp(v, "true") || !strcasecmp(v, "yes") || !strcmp(v, "1"); }
bool is_false(const char* v) { return !strcasecmp(v, "false") || !strcasecmp(v, "no") || !strcmp(v, "0"); }

int array_error(moxelInterp* interp, const char* word) {
    ConsolePrintf("ini array %s: error\r\n", word);
    moxel_set_result(interp, "0");
    return 1;
}

// "0", or a decimal number without a leading zero or sign: the subscripts an array write walks.
bool walked_subscript(const char* s, long limit, long* value) {
    // array_write looks elements up by the text std::to_string makes, so "01" would pass as 1 here
    // and then never be found. The length cap of ten digits also keeps v within a 64-bit long.
    if (!*s || (s[0] == '0' && s[1]) || strlen(s) > 10) return false;
    long v = 0;
    for (const char* p = s; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    *value = v;
    return v <= limit;
}

int read_key(moxelInterp* interp, char** argv, bool as_bool) {
    // The word "bool" moves the file, section and key one place to the right.
    int at = as_bool ? 3 : 2;
    std::string file;
    char* value = full_path(argv[at], &file) ? ini_read_value_alloc(file.c_str(), argv[at + 1], argv[at + 2]) : nullptr;
    // A missing key and an empty value look the same to the script: an empty result with code 0,
    // in the bool form too.
    if (!as_bool || !value || !*value) {
        int code = answer(interp, value ? value : "");
        free(value);
        return code;
    }
    // The text is copied first so that the heap value can be freed before the several returns
    // below.
    std::string text = value;
    free(value);
    if (is_true(text.c_str())) return answer(interp, "1");
    if (is_false(text.c_str())) return answer(interp, "0");
    // Any other value is no answer: an error, never the result of something else.
    std::string message = "ini read bool: Value '" + text + "' of key '" + argv[at + 2] + "' is not a boolean";
    ConsolePrintf("%s\r\n", message.c_str());
    moxel_set_result(interp, message.c_str());
    return 1;
}

int write_key(moxelInterp* interp, char** argv, bool as_bool) {
    int at = as_bool ? 3 : 2;
    std::string file;
    const char* value = argv[at + 3];
    if (as_bool) value = is_true(value) ? "True" : "False";
    int written = full_path(argv[at], &file) ? ini_write_value(file.c_str(), argv[at + 1], argv[at + 2], value) : 0;
    // A failed write shows only in the result "0"; the command's code is still 0.
    return answer(interp, written ? "1" : "0");
}

int array_read(moxelInterp* interp, int argc, char** argv) {
    int maximum = 1000;
    // The search starts after the fixed words, so a variable or prefix named "-max" is not taken
    // for the option. A maximum that is no number becomes 0 in atoi and is raised to 1, which
    // tries just the bare prefix key.
    for (int i = 7; i + 1 < argc; ++i)
        if (!strcasecmp(argv[i], "-max")) {
            maximum = atoi(argv[i + 1]);
            if (maximum < 1) maximum = 1;
            break;
        }
    std::string file;
    std::vector<std::string> values;
    // The script gives section before prefix, but ini_read_array takes the prefix second and the
    // section last.
    int count = full_path(argv[3], &file) ? ini_read_array(file.c_str(), argv[5], &values, maximum, argv[4]) : 0;
    const char* name = argv[6];
    // A variable that already exists under this name is left as it is; the count is still the
    // answer.
    if (count > 0 && !moxel_host.get_var(interp, name, -1)) {
        for (int i = 0; i < count; ++i) {
            // Subscripts number the values found, not the keys: with p1 and p3 in the file but no
            // p2, the elements are 1 and 2.
            std::string subscript = std::to_string(i + 1);
            if (moxel_host.set_array_element(interp, name, subscript.c_str(), values[static_cast<size_t>(i)].c_str(), 0,
                                             0, 0) != 0) {
                ConsolePrintf("ini array read: Memory allocation error\r\n");
                return 1;
            }
        }
    }
    return answer(interp, std::to_string(count));
}

// The subscripts of an array, through the host's array command (its own words, never a script).
bool array_names(moxelInterp* interp, const char* name, std::vector<std::string>* names) {
    moxelCmd* record = moxel_host.get_command(interp, "array");
    moxelCmdHandler handler = record ? reinterpret_cast<moxelCmdView*>(record)->handler : nullptr;
    if (!handler) return false;
    // The handler takes writable char pointers, so the words live in local strings. No script is
    // parsed, so a variable name with blanks or brackets remains one word.
    std::string w0 = "array", w1 = "names", w2 = name;
    char* words[4] = {w0.data(), w1.data(), w2.data(), nullptr};
    if (handler(interp, 3, words, nullptr) != 0) return false;
    // The handler leaves its list as the interpreter's result, which is copied here before further
    // host calls. Callers must set a result of their own afterwards.
    std::string list = moxel_result(interp);
    if (list.empty()) return true;
    char** items = nullptr;
    int n = moxel_host.split_list(list.c_str(), &items, 0);
    for (int i = 0; i < n; ++i) names->push_back(items[i] ? items[i] : "");
    moxel_host.free_string_array(&items, n);
    return true;
}

int array_write(moxelInterp* interp, char** argv) {
    const char* name = argv[6];
    moxelVar* var = moxel_host.get_var(interp, name, -1);
    if (!var || reinterpret_cast<moxelVarView*>(var)->type != kVarArray) return array_error(interp, argv[2]);
    std::vector<std::string> names;
    if (!array_names(interp, name, &names)) return array_error(interp, argv[2]);
    long count = static_cast<long>(names.size());
    // Keys are numbered by the elements' order: a subscript outside 0 to the element count has no
    // place among them, and leaving it out would lose it without a word.
    for (const std::string& s : names) {
        long v = 0;
        if (!walked_subscript(s.c_str(), count, &v)) {
            ConsolePrintf("ini array write: Subscript '%s' of '%s' is not a number from 0 to %li: nothing written\r\n",
                          s.c_str(), name, count);
            moxel_set_result(interp, "0");
            return 1;
        }
    }
    std::vector<std::string> values;
    // The range includes count so that arrays starting at 0 and at 1 both fit. Subscripts 0, 1 and
    // 3 give count 3; the walk finds no element 2 and collects three values, which are stored
    // under prefix1 to prefix3.
    for (long i = 0; i <= count; ++i) {
        char* value = nullptr;
        std::string subscript = std::to_string(i);
        if (moxel_host.get_array_element(interp, name, subscript.c_str(), &value, 0)) values.push_back(value ? value : "");
    }
    if (values.empty()) return array_error(interp, argv[2]);
    std::string file;
    int written = full_path(argv[3], &file) ? ini_write_array(file.c_str(), argv[5], values, argv[4]) : 0;
    // ini_write_array leaves out a value with a line break, so the answer can be "0" although the
    // other elements were written.
    return answer(interp, written == static_cast<int>(values.size()) ? "1" : "0");
}

}  // namespace

// ini read ?bool? file section key | ini write ?bool? file section key value |
// ini array read|write file section prefix variable ?-max n?
MOXEL_PLUGIN_EXPORT int dorvoINI(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, 102, [&]() -> int {
        if (argc <= 3) {
            ConsolePrintf("%s: Syntax: See help INI\r\n", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        try {
            const char* sub = argv[1];
            // As the second word, "bool" is read as the option, not as a file name: "ini read bool
            // s k" has too few words for that form and ends in the syntax message.
            bool as_bool = !strcasecmp(argv[2], "bool");
            moxel_source_line = __LINE__;
            if (!strcmp(sub, "read") && as_bool && argc >= 6) return read_key(interp, argv, true);
            if (!strcmp(sub, "read") && !as_bool && argc >= 5) return read_key(interp, argv, false);
            if (!strcmp(sub, "write") && as_bool && argc >= 7) return write_key(interp, argv, true);
            if (!strcmp(sub, "write") && !as_bool && argc >= 6) return write_key(interp, argv, false);
            if (!strcmp(sub, "array") && argc >= 7) {
                if (!strcmp(argv[2], "read")) return array_read(interp, argc, argv);
                if (!strcmp(argv[2], "write")) return array_write(interp, argv);
                return array_error(interp, argv[2]);
            }
            ConsolePrintf("INI: Invalid command (Check syntax)\r\n");
            moxel_set_result(interp, "0");
            return 1;
        } catch (...) {
            // Catching everything keeps a C++ exception such as std::bad_alloc from leaving the
            // lambda. The number is whatever moxel_source_line last held, not necessarily where
            // the exception arose.
            ConsolePrintf("INI: Exception at line %li\r\n", static_cast<long>(moxel_source_line));
            moxel_set_result(interp, "0");
            return 1;
        }
    });
}
