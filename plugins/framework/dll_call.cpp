// dll_call.cpp -- calls into shared libraries named at run time.
#include "plugins/framework/dll_call.h"

#include <ffi.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/system_info.h"

#ifndef MOXEL_INSTALL_PLUGIN_DIR
// Loads shared libraries and calls their functions with arguments known only at run time. A name
// form opens the library, calls and closes it again; a handle form first checks the handle against
// g_live, the table that dll_load and dll_free keep. Both then meet in call_as and invoke, which
// find the function, turn each VARIANT into a dll_arg and pass them to dll_call_address, where
// libffi makes the call. Failures travel back as a code in *error together with a zero result.
#define MOXEL_INSTALL_PLUGIN_DIR "lib/moxel/plugins"
#endif

namespace {

// ---- Loading ------------------------------------------------------------------------------------

struct live_module {
    dll_module handle;
    // Loads not yet released; the entry is erased when this reaches 0, so a listed module has at
    // least 1.
    int loads;
};
std::vector<live_module> g_live;
// Text of the last failed open. open_library clears it on entry, so a name-form call replaces it
// just as dll_load does.
std::string g_load_error;

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file to open for a library name, separators made "/" and the extension of this system.
std::string library_file(const char* name) {
    std::string file = name;
    for (char& c : file)
        if (c == '\\') c = '/';
    size_t base = file.rfind('/');
    base = base == std::string::npos ? 0 : base + 1;
    size_t dot = file.rfind('.');
    // A dot only counts as an extension after the first character of the file name. In
    // "libs.d/foo" the dot is at 4 and base is 7, so the extension is appended; "foo.so.1" is left
    // as it is.
    if (dot == std::string::npos || dot <= base) {
        file += dynlib_extension();
    } else if (strcasecmp(file.c_str() + dot, ".dll") == 0) {
        // Cuts at the dot before appending, so "tool.DLL" becomes "tool" plus this system's
        // extension.
        file.resize(dot);
        file += dynlib_extension();
    }
    return file;
}

dll_module open_library(const char* name) {
    g_load_error.clear();
    if (!name || !*name) {
        g_load_error = "no library name";
        return nullptr;
    }
    std::string file = library_file(name);
    dll_module h = nullptr;
    // A name with a folder is opened as given, with no search.
    if (file.find('/') != std::string::npos) {
        h = dynlib_open(file.c_str());
    } else {
        std::string here = sys_program_folder();
        // An empty program folder has to be skipped: the candidates would otherwise start at the
        // root, such as "/foo.so".
        if (!here.empty())
            for (const std::string& dir : {here, here + "/plugins", here + "/../" MOXEL_INSTALL_PLUGIN_DIR}) {
                // With the default install folder and a program in /opt/app/bin, the third
                // candidate is /opt/app/bin/../lib/moxel/plugins/ plus the file name.
                std::string candidate = dir + "/" + file;
                // A candidate that exists but does not open leaves h null, so the search goes on
                // with the next folder.
                if (is_file(candidate) && (h = dynlib_open(candidate.c_str())) != nullptr) break;
            }
        // Last resort: the bare name goes to the system's own search.
        if (!h) h = dynlib_open(file.c_str());
    }
    if (!h) g_load_error = dynlib_error();
    return h;
}

// ---- Calls ----------------------------------------------------------------------------------------

ffi_type* variant_elements[] = {&ffi_type_uint16, &ffi_type_uint16, &ffi_type_uint16, &ffi_type_uint16,
                                &ffi_type_uint64, nullptr};
// Four 16-bit words and one 64-bit value make 4 * 2 + 8 = 16 bytes. Size and alignment start at 0
// because ffi_prep_cif works them out from the element list and writes them here, so this object
// cannot be const.
ffi_type variant_ffi_type = {0, 0, FFI_TYPE_STRUCT, variant_elements};

enum class result_kind { integer, real, variant };

// The function name that a routine will not call, and whether case is ignored when comparing.
struct refusal {
    const char* name;
    bool nocase;
};

// Looks the function up, passes the arguments and calls it; false (with *error set, or 0 for an
// empty function name) when nothing was called.
bool invoke(dll_module lib, const char* function, int32_t* error, int count, VARIANT* args, refusal refused,
            result_kind kind, void* result) {
    int32_t ignored = 0;
    // A caller may pass no error pointer; pointing it at a local lets the code below write without
    // checking.
    if (!error) error = &ignored;
    if (!lib) {
        *error = DLL_CALL_NOT_LOADED;
        return false;
    }
    *error = DLL_CALL_OK;
    if (!function || !*function) return false;
    void* target = dll_find_function(lib, function, error);
    if (!target) return false;
    // Tested only after the lookup has succeeded; a refused name then gets the same code as a
    // function that was not found.
    bool is_refused = refused.nocase ? strcasecmp(function, refused.name) == 0 : strcmp(function, refused.name) == 0;
    if (is_refused) {
        *error = DLL_CALL_NO_FUNCTION;
        return false;
    }
    // A null args or a negative count turns into a call without arguments.
    if (!args || count < 0) count = 0;
    std::vector<dll_arg> cells(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const VARIANT& v = args[i];
        dll_arg& c = cells[static_cast<size_t>(i)];
        c.kind = dll_arg::integer;
        // Must come before the switch: VT_BYREF is a flag combined with a base type, so VT_BYREF |
        // VT_R8 would match no case there. The address itself is passed, not what it points to.
        if ((v.vt & VT_BYREF) || v.vt == VT_BSTR) {
            c.i = static_cast<int64_t>(reinterpret_cast<uintptr_t>(v.byref));
        } else {
            switch (v.vt) {
            case VT_I1:
            // Both byte types are sign-extended, so a VT_UI1 of 200 reaches the callee as -56.
            case VT_UI1: c.i = static_cast<int8_t>(v.bVal); break;
            case VT_I2: c.i = v.iVal; break;
            case VT_I4: c.i = v.lVal; break;
            case VT_I8: c.i = v.llVal; break;
            case VT_R8:
                c.d = v.dblVal;
                c.kind = dll_arg::real;
                break;
            case VT_EMPTY:
            case VT_NULL: c.i = 0; break;
            // Leaves before any call is made, even when the earlier arguments were converted.
            default: *error = DLL_CALL_BAD_TYPE; return false;
            }
        }
    }
    dll_result rkind = kind == result_kind::integer ? dll_result::integer
                       : kind == result_kind::real  ? dll_result::real
                                                    : dll_result::variant;
    if (!dll_call_address(target, cells.data(), count, rkind, result)) {
        *error = DLL_CALL_BAD_TYPE;
        return false;
    }
    return true;
}

// The call with a result of type Result (int64_t, double or VARIANT); 0 or an empty VARIANT when
// nothing was called.
template <class Result>
Result call_as(dll_module lib, const char* function, int32_t* error, int count, VARIANT* args, refusal r) {
    // Fixed at compile time. Any Result other than double or VARIANT counts as integer, so a new
    // result type needs an arm here, in result_kind and in invoke.
    constexpr result_kind kind = std::is_same_v<Result, double>    ? result_kind::real
                                 : std::is_same_v<Result, VARIANT> ? result_kind::variant
                                                                   : result_kind::integer;
    Result value{};
    // value is handed on only after a call was really made; otherwise a fresh zero value is
    // returned.
    return invoke(lib, function, error, count, args, r, kind, &value) ? value : Result{};
}

// The handle forms take only handles that dll_load gave out and that are still loaded (0 is
// error 2, as for a library that did not load).
bool unknown_handle(dll_module module, int32_t* error) {
    if (error) *error = DLL_CALL_OK;
    // A null handle is let through on purpose, so that invoke reports it as DLL_CALL_NOT_LOADED
    // and not as a bad handle.
    if (!module || dll_is_live(module)) return false;
    if (error) *error = DLL_CALL_BAD_HANDLE;
    return true;
}

// The handle forms: the call through a live handle.
template <class Result>
Result by_handle(dll_module module, const char* function, int32_t* error, int count, VARIANT* args, refusal r) {
    if (unknown_handle(module, error)) return Result{};
    return call_as<Result>(module, function, error, count, args, r);
}

// The name forms: the library is loaded around the one call.
template <class Result>
Result by_name(const char* dll, const char* function, int32_t* error, int count, VARIANT* args, refusal r) {
    int32_t ignored = 0;
    if (!error) error = &ignored;
    *error = DLL_CALL_OK;
    if (!dll || !*dll) {
        *error = DLL_CALL_NO_NAME;
        return Result{};
    }
    // Uses open_library and not dll_load, so the module gets no entry in g_live and the close
    // below balances this open.
    dll_module lib = open_library(dll);
    if (!lib) {
        *error = DLL_CALL_NOT_LOADED;
        return Result{};
    }
    Result value = call_as<Result>(lib, function, error, count, args, r);
    // The close comes after the result is copied. A result that points into the library's own
    // memory can be relied on only while something else keeps the library loaded.
    dynlib_close(lib);
    return value;
}

constexpr refusal kCallDLL{"CallDLL", false};
constexpr refusal kCallDLLDouble{"CallDLLDouble", false};
constexpr refusal kCallDLLCDecl{"CallDLLCDecl", false};
constexpr refusal kCallDLLCDeclDouble{"CallDLLCDeclDouble", false};
constexpr refusal kCallDLLVariant{"CallDLLVariant", true};

}  // namespace

// ---- Loading ------------------------------------------------------------------------------------

dll_module dll_load(const char* name) {
    // Opening a library that is already loaded yields the same handle again, which is why the
    // table is searched before an entry is added.
    dll_module h = open_library(name);
    if (!h) return nullptr;
    for (live_module& m : g_live)
        if (m.handle == h) {
            // The system counts the loads too: each load is released by one free.
            ++m.loads;
            return h;
        }
    g_live.push_back({h, 1});
    return h;
}

int dll_free(dll_module module) {
    for (size_t i = 0; i < g_live.size(); ++i) {
        if (g_live[i].handle != module) continue;
        // After two loads the first free lowers the count to 1 and keeps the entry, and the second
        // erases it. Erasing inside the loop does no harm because the function returns straight
        // after.
        if (--g_live[i].loads == 0) g_live.erase(g_live.begin() + static_cast<std::ptrdiff_t>(i));
        // Runs for each free and not just the last, since each dll_load opened the library once.
        dynlib_close(module);
        return 0;
    }
    return -1;
}

bool dll_is_live(dll_module module) {
    if (!module) return false;
    for (const live_module& m : g_live)
        if (m.handle == module) return true;
    return false;
}

// Compares the number with the known handles instead of casting it, so an arbitrary value never
// becomes a pointer that is used.
dll_module dll_module_from_value(uint64_t value) {
    for (const live_module& m : g_live)
        if (reinterpret_cast<uintptr_t>(m.handle) == value) return m.handle;
    return nullptr;
}

// The pointer refers to g_load_error and holds only until the next library is opened.
const char* dll_load_error() { return g_load_error.c_str(); }

void* dll_find_function(dll_module lib, const char* function, int32_t* error) {
    int32_t ignored = 0;
    if (!error) error = &ignored;
    if (!lib || !function || !*function) {
        *error = DLL_CALL_NO_FUNCTION;
        return nullptr;
    }
    // No ordinal is ever resolved; only the error code differs. "@7" gives DLL_CALL_NO_FUNCTION,
    // "@0" and "@abc" give DLL_CALL_BAD_ORDINAL, and so does "@40000", which is -25536 in 16 bits.
    if (function[0] == '@') {
        // An ordinal: 16 bits of the number. Shared libraries here export names only.
        int16_t ordinal = static_cast<int16_t>(atoi(function + 1));
        *error = ordinal < 1 ? DLL_CALL_BAD_ORDINAL : DLL_CALL_NO_FUNCTION;
        return nullptr;
    }
    void* target = dynlib_symbol(lib, function);
    if (!target) *error = DLL_CALL_NO_FUNCTION;
    return target;
}

bool dll_call_address(void* target, const dll_arg* args, int count, dll_result kind, void* result) {
    if (!target || count < 0 || (count > 0 && !args)) return false;
    // ffi_prep_cif keeps the pointer to the type array, so types has to live until ffi_call is
    // done.
    std::vector<ffi_type*> types(static_cast<size_t>(count));
    std::vector<void*> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const dll_arg& a = args[i];
        size_t k = static_cast<size_t>(i);
        switch (a.kind) {
        // libffi wants the address of each value. These point straight into the caller's args, and
        // the const_cast is there only for the void* type.
        case dll_arg::real: types[k] = &ffi_type_double; values[k] = const_cast<double*>(&a.d); break;
        case dll_arg::single: types[k] = &ffi_type_float; values[k] = const_cast<float*>(&a.f); break;
        default: types[k] = &ffi_type_sint64; values[k] = const_cast<int64_t*>(&a.i); break;
        }
    }
    ffi_type* rtype = kind == dll_result::integer ? &ffi_type_sint64
                      : kind == dll_result::real  ? &ffi_type_double
                      : kind == dll_result::single ? &ffi_type_float
                                                   : &variant_ffi_type;
    ffi_cif cif;
    // Success must be checked before ffi_call, which relies on a prepared cif.
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), rtype, types.data()) != FFI_OK) return false;
    // libffi writes the result directly into the caller's memory, which must fit the kind: 8 bytes
    // for an integer or a double, 4 for a float, 16 for a VARIANT.
    ffi_call(&cif, FFI_FN(target), result, values.data());
    return true;
}

// ---- Calls ----------------------------------------------------------------------------------------

int64_t CallDLL(dll_module module, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_handle<int64_t>(module, function, error, count, args, kCallDLL);
}
// The overloads differ only in the pointer type of the first parameter, so a plain 0 or nullptr
// there is ambiguous and needs a cast.
int64_t CallDLL(const char* dll, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_name<int64_t>(dll, function, error, count, args, kCallDLL);
}

double CallDLLDouble(dll_module module, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_handle<double>(module, function, error, count, args, kCallDLLDouble);
}
double CallDLLDouble(const char* dll, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_name<double>(dll, function, error, count, args, kCallDLLDouble);
}

VARIANT CallDLLVariant(dll_module module, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_handle<VARIANT>(module, function, error, count, args, kCallDLLVariant);
}
VARIANT CallDLLVariant(const char* dll, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_name<VARIANT>(dll, function, error, count, args, kCallDLLVariant);
}

// Takes the same path as CallDLL, with libffi's default convention; only the refused name differs.
int64_t CallDLLCDecl(dll_module module, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_handle<int64_t>(module, function, error, count, args, kCallDLLCDecl);
}
int64_t CallDLLCDecl(const char* dll, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_name<int64_t>(dll, function, error, count, args, kCallDLLCDecl);
}

double CallDLLCDeclDouble(dll_module module, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_handle<double>(module, function, error, count, args, kCallDLLCDeclDouble);
}
double CallDLLCDeclDouble(const char* dll, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_name<double>(dll, function, error, count, args, kCallDLLCDeclDouble);
}

VARIANT CallDLLCDeclVariant(dll_module module, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_handle<VARIANT>(module, function, error, count, args, kCallDLLVariant);
}
VARIANT CallDLLCDeclVariant(const char* dll, const char* function, int32_t* error, int count, VARIANT* args) {
    return by_name<VARIANT>(dll, function, error, count, args, kCallDLLVariant);
}
