// moxel_variant: varray, vsplit and dumpvariant, one-dimensional SAFEARRAYs of BSTR held in
// VARIANTs of the plug-in's own heap. A script's handle is the VARIANT's address, and every use
// checks it against the plug-in's table of live arrays first.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "hubrix/ole.h"
#include "lib/console.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/handle_table.h"

// The command list carries a NULL entry after its words; the host reads only the count.
const moxel_plugin_identity moxel_identity = {109, "20211229", "Variant Handling Plugin", true};
const char* moxel_command_list[] = {"varray", "vsplit", "dumpvariant", nullptr};
const char* moxel_function_list[] = {"dorvoCommandVariant", "dorvoCommandVSplit", "dorvoCommandDumpVariant"};
const int moxel_export_count = 3;

namespace {

using namespace hubrix;

constexpr VARTYPE kArrayOfBstr = VT_ARRAY | VT_BSTR;

// The live arrays, in order of creation.
VARIANT** g_arrays = nullptr;
int32_t g_array_count = 0;
bool g_exit_release_registered = false;

VARIANT* find_array(int64_t handle) {
    if (handle == 0) return nullptr;
    for (int32_t i = 0; i < g_array_count; ++i)
        if (static_cast<int64_t>(reinterpret_cast<intptr_t>(g_arrays[i])) == handle) return g_arrays[i];
    return nullptr;
}

// Destroys the array and frees its VARIANT block whatever the destroy answers: nothing else
// could release the block once its record is gone.
void release_array(VARIANT* v) {
    if (SafeArrayDestroy(v->parray) == S_OK) v->parray = nullptr;
    free(v);
}

void release_all() {
    for (int32_t i = 0; i < g_array_count; ++i) release_array(g_arrays[i]);
    free(g_arrays);
    g_arrays = nullptr;
    g_array_count = 0;
}

// 1 when a record was removed.
int remove_array(int64_t handle) {
    for (int32_t i = 0; i < g_array_count; ++i) {
        if (static_cast<int64_t>(reinterpret_cast<intptr_t>(g_arrays[i])) != handle) continue;
        release_array(g_arrays[i]);
        memmove(g_arrays + i, g_arrays + i + 1, static_cast<size_t>(g_array_count - i - 1) * sizeof(VARIANT*));
        --g_array_count;
        return 1;
    }
    return 0;
}

void answer_handle(moxelInterp* interp, const VARIANT* v) {
    char out[32];
    snprintf(out, sizeof out, "%" PRId64, static_cast<int64_t>(reinterpret_cast<intptr_t>(v)));
    moxel_set_result(interp, out);
}

void answer_number(moxelInterp* interp, int64_t value) {
    char out[32];
    snprintf(out, sizeof out, "%" PRId64, value);
    moxel_set_result(interp, out);
}

// Wraps a new array in a VARIANT block and records it; NULL (after the report) when that fails.
// The array is destroyed on failure.
VARIANT* register_array(const char* word, SAFEARRAY* array) {
    auto* v = static_cast<VARIANT*>(calloc(1, sizeof(VARIANT)));
    void* grown = v ? realloc(g_arrays, (static_cast<size_t>(g_array_count) + 1) * sizeof(VARIANT*)) : nullptr;
    if (!grown) {
        free(v);
        SafeArrayDestroy(array);
        ConsolePrintf("%s: Failed to allocate object %li\n", word, static_cast<long>(g_array_count) + 1);
        return nullptr;
    }
    g_arrays = static_cast<VARIANT**>(grown);
    v->vt = kArrayOfBstr;
    v->parray = array;
    g_arrays[g_array_count++] = v;
    if (!g_exit_release_registered) {
        // The OLE layer's tables exist by now, so this runs before they are destroyed (at exit, or
        // when the library is unloaded).
        ole_live_bstrs();
        ole_live_arrays();
        g_exit_release_registered = atexit(release_all) == 0;
    }
    return v;
}

// A new one-dimensional array of BSTR, all elements NULL; NULL when it cannot be made. Its last
// subscript must stay a 32-bit index.
SAFEARRAY* new_array(int64_t count, int64_t lower) {
    if (count < 1 || count > INT32_MAX || lower + count - 1 > INT32_MAX) return nullptr;
    SAFEARRAYBOUND bound = {static_cast<uint32_t>(count), static_cast<int32_t>(lower)};
    return SafeArrayCreate(VT_BSTR, 1, &bound);
}

// The handle text of a word: the value of the variable of that name when one exists, else the
// word. *null_value is set when the variable exists with no value.
std::string handle_text(moxelInterp* interp, const char* word, bool* is_variable = nullptr, bool* null_value = nullptr) {
    auto* view = reinterpret_cast<moxelVarView*>(moxel_host.get_var(interp, word, -1));
    if (is_variable) *is_variable = view != nullptr;
    if (null_value) *null_value = view && !view->value;
    if (!view) return word;
    return view->value ? view->value : "";
}

VARIANT* array_of_word(moxelInterp* interp, const char* word) {
    return find_array(handle_from_text(handle_text(interp, word).c_str()));
}

// The element's text into *text; false when it has none (NULL, or the fetch failed). Every
// element is stored as wide text, so each is read as wide: the second-byte test would take a text
// whose first character lies above U+00FF for bytes and garble it.
bool element_text(SAFEARRAY* array, const int32_t* indices, std::string* text) {
    BSTR element = nullptr;
    if (SafeArrayGetElement(array, indices, &element) != S_OK || !element) return false;
    bool ok = true;
    if (SysStringLen(element) == 0) {
        text->clear();
    } else {
        BSTR bytes = BToA(element, 0);
        ok = bytes != nullptr;
        if (bytes) text->assign(bytes, strnlen(bytes, SysStringByteLen(bytes)));
        SysFreeString(bytes);
    }
    SysFreeString(element);
    return ok;
}

bool store_text(SAFEARRAY* array, int32_t index, const char* text) {
    BSTR wide = AToB(text, 0);
    if (!wide) return false;
    bool ok = SafeArrayPutElement(array, &index, wide) == S_OK;
    SysFreeString(wide);
    return ok;
}

// The dimension word at argv[3]: 1-based, anything below 1 meaning the first.
uint32_t dimension_of(int argc, char** argv) {
    int64_t d = argc > 3 ? handle_from_text(argv[3]) : 1;
    if (d < 1) return 1;
    return d > UINT16_MAX ? UINT16_MAX + 1u : static_cast<uint32_t>(d);
}

// One list element as the host's list reader gives it back: braces round a text with blanks or
// list characters, double quotes round one whose braces do not balance.
void append_list_element(std::string& out, const std::string& text) {
    if (!out.empty()) out += ' ';
    if (text.find_first_of(" \t\r\n;\"{}[]$") == std::string::npos && !text.empty()) {
        out += text;
        return;
    }
    int depth = 0;
    for (char c : text) {
        if (c == '{') ++depth;
        else if (c == '}' && --depth < 0) break;
    }
    char open = depth == 0 ? '{' : '"';
    out += open;
    out += text;
    out += open == '{' ? '}' : '"';
}

// ---- varray subcommands (argv from the command word; argv[1] is the subcommand) ------------------

int cmd_create(moxelInterp* interp, int argc, char** argv) {
    int64_t count = handle_from_text(argv[2]);
    int64_t lower = argc > 3 ? handle_from_text(argv[3]) : 0;
    if (count < 0) count = 0;
    if (lower < 0) lower = 0;
    if (count < 1) {
        moxel_set_result(interp, "0");
        return 1;
    }
    moxel_source_line = __LINE__;
    SAFEARRAY* array = new_array(count, lower);
    VARIANT* v = array ? register_array(argv[1], array) : nullptr;
    if (!v) {
        if (!array) ConsolePrintf("%s: Failed to allocate object %li\n", argv[1], static_cast<long>(g_array_count) + 1);
        moxel_set_result(interp, "0");
        return 1;
    }
    answer_handle(interp, v);
    return 0;
}

int cmd_size(moxelInterp* interp, int argc, char** argv) {
    if (!*argv[2]) {
        moxel_set_result(interp, "0");
        return 1;
    }
    VARIANT* v = array_of_word(interp, argv[2]);
    SAFEARRAY* array = v ? variant_array(v) : nullptr;
    uint32_t dim = dimension_of(argc, argv);
    int64_t count = 0;
    if (array && dim <= SafeArrayGetDim(array) && SafeArrayLock(array) == S_OK) {
        count = array->rgsabound[array->cDims - dim].cElements;
        SafeArrayUnlock(array);
    }
    answer_number(interp, count);
    return 0;
}

int cmd_bound(moxelInterp* interp, int argc, char** argv, bool upper) {
    VARIANT* v = array_of_word(interp, argv[2]);
    SAFEARRAY* array = v ? variant_array(v) : nullptr;
    uint32_t dim = dimension_of(argc, argv);
    int64_t value = 0;
    if (array && dim <= SafeArrayGetDim(array)) {
        const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
        if (!upper) value = b.lLbound;
        else if (b.cElements > 0) value = static_cast<int64_t>(b.lLbound) + b.cElements - 1;
    }
    answer_number(interp, value);
    return 0;
}

int cmd_get(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) return moxel_wrong_args(interp, argc - 1, argv + 1);
    VARIANT* v = *argv[2] ? array_of_word(interp, argv[2]) : nullptr;
    int64_t a = handle_from_text(argv[3]);
    if (argc == 4) {
        if (!v || a < 0) return moxel_exception_report("VariantElement1D", nullptr);
        std::string text;
        int32_t index = a > INT32_MAX ? INT32_MAX : static_cast<int32_t>(a);
        SAFEARRAY* array = variant_array(v);
        // Outside the bounds the fetch fails: no text, the result stays.
        if (array && a <= INT32_MAX && element_text(array, &index, &text)) moxel_set_result(interp, text.c_str());
        return 0;
    }
    if (!v) return moxel_exception_report("get", "Invalid address");
    int64_t b = handle_from_text(argv[4]);
    SAFEARRAY* array = v->vt == kArrayOfBstr ? v->parray : nullptr;
    std::string text;
    if (a >= 0 && b >= 0 && a <= INT32_MAX && b <= INT32_MAX && array && SafeArrayGetDim(array) > 1) {
        int32_t indices[2] = {static_cast<int32_t>(b), static_cast<int32_t>(a)};
        if (element_text(array, indices, &text)) {
            moxel_set_result(interp, text.c_str());
            return 0;
        }
    }
    return moxel_exception_report("get", "Invalid row or column");
}

int cmd_set(moxelInterp* interp, int argc, char** argv) {
    if (argc < 5) return moxel_wrong_args(interp, argc - 1, argv + 1);
    VARIANT* v = find_array(handle_from_text(argv[2]));
    int64_t index = handle_from_text(argv[3]);
    if (!v || index < 0) return moxel_exception_report("set", nullptr);
    if ((v->vt & 0x1B) == 0) {
        ConsolePrintf("varray: Type error in VARIANT - found 0x%4.4x\n", v->vt);
        moxel_set_result(interp, "0");
        return 1;
    }
    moxel_source_line = __LINE__;
    SAFEARRAY* array = variant_array(v);
    bool stored = false;
    if (index <= INT32_MAX && array && SafeArrayLock(array) == S_OK) {
        if (SafeArrayGetDim(array) > 0) stored = store_text(array, static_cast<int32_t>(index), argv[4]);
        SafeArrayUnlock(array);
    }
    moxel_set_result(interp, stored ? "1" : "0");
    return stored ? 0 : 1;
}

int cmd_unset(moxelInterp* interp, char** argv) {
    bool is_variable = false;
    std::string text = handle_text(interp, argv[2], &is_variable);
    int64_t handle = handle_from_text(text.c_str());
    moxel_source_line = __LINE__;
    if (handle > 0) remove_array(handle);
    // The variable's old value belongs to the host, which replaces it: it is not freed here.
    if (is_variable) {
        int code = moxel_host.set_var(interp, argv[2], "0");
        if (code != 0) {
            moxel_set_result(interp, "0");
            return code;
        }
    }
    moxel_set_result(interp, "1");
    return 0;
}

int cmd_foreach(moxelInterp* interp, int argc, char** argv) {
    if (argc < 5) return moxel_wrong_args(interp, argc - 1, argv + 1);
    int64_t handle = handle_from_text(handle_text(interp, argv[2]).c_str());
    VARIANT* v = find_array(handle);
    SAFEARRAY* array = v ? variant_array(v) : nullptr;
    if (!array || SafeArrayGetDim(array) < 1) return 1;
    int64_t lower = array->rgsabound[array->cDims - 1].lLbound;
    int64_t n = array->rgsabound[array->cDims - 1].cElements;
    if (n == 0) return 1;
    const std::string variable = argv[3];
    const std::string script = argv[4];
    int code = 0;
    for (int64_t i = lower; i < lower + n; ++i) {
        // The script may have released the array: look it up again for every element.
        v = find_array(handle);
        array = v ? variant_array(v) : nullptr;
        if (!array) break;
        std::string text;
        auto index = static_cast<int32_t>(i);
        element_text(array, &index, &text);
        code = moxel_host.set_var(interp, variable.c_str(), text.c_str());
        if (code != 0) continue;
        int result = moxel_call_eval(interp, script.c_str());
        // As the core's loops: continue goes on, break ends with 0, any other code ends the loop.
        if (result == 0 || result == 4) continue;
        return result == 3 ? 0 : result;
    }
    return code;
}

int cmd_list(moxelInterp* interp, char** argv) {
    bool null_value = false;
    VARIANT* v = find_array(handle_from_text(handle_text(interp, argv[2], nullptr, &null_value).c_str()));
    SAFEARRAY* array = v ? variant_array(v) : nullptr;
    if (null_value || !array || SafeArrayGetDim(array) < 1) return 1;
    int64_t lower = array->rgsabound[array->cDims - 1].lLbound;
    int64_t n = array->rgsabound[array->cDims - 1].cElements;
    std::string out;
    for (int64_t i = lower; i < lower + n; ++i) {
        std::string text;
        auto index = static_cast<int32_t>(i);
        if (element_text(array, &index, &text)) append_list_element(out, text);
    }
    moxel_set_result(interp, out.empty() ? "{}" : out.c_str());
    return 0;
}

int varray(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxel_wrong_args(interp, argc, argv);
    const char* sub = argv[1];
    moxel_source_line = __LINE__;
    if (strcasecmp(sub, "size") == 0) return cmd_size(interp, argc, argv);
    if (strcasecmp(sub, "get") == 0) return cmd_get(interp, argc, argv);
    if (strcasecmp(sub, "lbound") == 0) return cmd_bound(interp, argc, argv, false);
    if (strcasecmp(sub, "ubound") == 0) return cmd_bound(interp, argc, argv, true);
    if (strcasecmp(sub, "set") == 0) return cmd_set(interp, argc, argv);
    if (strcasecmp(sub, "unset") == 0) return cmd_unset(interp, argv);
    if (strcasecmp(sub, "foreach") == 0) return cmd_foreach(interp, argc, argv);
    if (strcasecmp(sub, "list") == 0) return cmd_list(interp, argv);
    if (strcasecmp(sub, "create") == 0) return cmd_create(interp, argc, argv);
    ConsolePrintf("varray: Unrecognised command '%s'\n", sub);
    moxel_set_result(interp, "0");
    return 1;
}

int vsplit(moxelInterp* interp, int argc, char** argv) {
    if (argc < 2) return moxel_wrong_args(interp, argc, argv);
    char** items = nullptr;
    moxel_source_line = __LINE__;
    int n = moxel_host.split_list(argv[1], &items, 0);
    if (n < 1) {
        if (items) moxel_host.free_string_array(&items, n < 0 ? 0 : n);
        moxel_set_result(interp, "");
        return 1;
    }
    SAFEARRAY* array = new_array(n, 0);
    bool ok = array != nullptr;
    for (int i = 0; ok && i < n; ++i) ok = store_text(array, i, items[i] ? items[i] : "");
    moxel_host.free_string_array(&items, n);
    if (!ok) {
        SafeArrayDestroy(array);
        ConsolePrintf("%s: Failed to allocate object %li\n", argv[0], static_cast<long>(g_array_count) + 1);
        moxel_set_result(interp, "");
        return 1;
    }
    VARIANT* v = register_array(argv[0], array);
    if (!v) {
        moxel_set_result(interp, "");
        return 1;
    }
    answer_handle(interp, v);
    return 0;
}

const char* base_type_line(int base) {
    switch (base) {
        case 0: return "Type is VT_EMPTY\n";
        case 1: return "Type is NULL\n";
        case 2: return "Type is 2 byte long VT_I2\n";
        case 3: return "Type is 4 byte long VT_I4\n";
        case 4: return "Type is 4 byte float VT_R4\n";
        case 5: return "Type is 8 byte double VT_R8\n";
        case 8: return "Type is String VT_BSTR\n";
        case 12: return "Type is 12 byte Variant VT_VARIANT\n";
        case 17: return "Type is unsigned char VT_UI1\n";
        case 26: return "Type is VT_PTR\n";
        case 27: return "Type is VT_SAFEARRAY\n";
        case 28: return "Type is VT_CARRAY\n";
        case 30: return "Type is VT_LPSTR\n";
        case 31: return "Type is VT_LPWSTR\n";
        default: return "Type is VT_<unknown>\n";
    }
}

// Only arrays this plug-in handed out are read: any other address is not resolved.
int dumpvariant(moxelInterp* interp, int argc, char** argv) {
    if (argc != 2) return moxel_wrong_args(interp, argc, argv);
    int64_t handle = handle_from_text(handle_text(interp, argv[1]).c_str());
    const VARIANT* v = find_array(handle);
    if (!v) {
        ConsolePrintf("Error: Can't resolve '%s' to an address\r\n", argv[1]);
        return 1;
    }
    ::SetTextAttribute(13);
    ConsolePrintf("DUMP: Variant '%s' at %" PRIu64 " (0x%" PRIx64 ")\r\n", argv[1], static_cast<uint64_t>(handle),
                  static_cast<uint64_t>(handle));
    ConsolePrintf("  Type is %li (0x%x) %s\r\n", static_cast<long>(v->vt), static_cast<unsigned>(v->vt),
                  (v->vt & VT_BYREF) ? "BYREF" : "BYVAL");
    ::ClearConsoleAttributes();
    ConsolePrintf("%s", (v->vt & VT_ARRAY) ? "  Variant is an array of " : "  Variant is singular object of ");
    ConsolePrintf("type 0x%x\r\n", static_cast<unsigned>(v->vt & 0xFF));
    ConsolePrintf("  %s", base_type_line(v->vt & 0xFF));
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int _lib_cleanup(int) {
    release_all();
    return 0;
}

MOXEL_PLUGIN_EXPORT int dorvoCommandVariant(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { return varray(interp, argc, argv); });
}

MOXEL_PLUGIN_EXPORT int dorvoCommandVSplit(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { return vsplit(interp, argc, argv); });
}

MOXEL_PLUGIN_EXPORT int dorvoCommandDumpVariant(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { return dumpvariant(interp, argc, argv); });
}
