// moxel_calldll: calldll and its variants call an export of any library with up to seven
// arguments (numbers, texts, variables by reference); dll_open and dll_close keep a library loaded.
#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/numbers.h"
#include "plugins/framework/dll_call.h"
#include "plugins/framework/framework.h"

// Turns script words into a native call and the answer back into text. Eight of the ten commands
// share call_dll, which reads the wanted return type and calling convention from argv[0]. It sorts
// the words into arguments, passes a flat VARIANT array to one of the CallDLL functions, then
// copies by-reference values back into their variables and sets the result. dll_open hands out a
// module address as decimal text, which call_dll accepts in place of a library name until
// dll_close releases it. The blocks behind calldllvariant results are shared state that lasts
// until _lib_cleanup or the end of the process.
MOXEL_PLUGIN_IDENTITY(113, "20191201", "__stdcall or _cdecl DLL Connectivity Plugin", true);
MOXEL_PLUGIN_COMMANDS("calldll", "calldllvariant", "calldlldbl", "calldllstr", "calldll_cdecl", "calldllvariant_cdecl",
                      "calldlldbl_cdecl", "calldllstr_cdecl", "dll_open", "dll_close");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandCallDLL", "dorvoCommandCallDLL", "dorvoCommandCallDLL", "dorvoCommandCallDLL",
                       "dorvoCommandCallDLL", "dorvoCommandCallDLL", "dorvoCommandCallDLL", "dorvoCommandCallDLL",
                       "dorvoCommandDLLOpen", "dorvoCommandDLLClose");

namespace {

// The VARIANT results handed out as addresses: the plug-in's own blocks, released when it unloads
// or the process ends.
struct variant_results {
    std::vector<VARIANT*> blocks;
    // Clearing the list lets release run twice, from _lib_cleanup and again from the destructor,
    // without a second free. Addresses already given to scripts are dead afterwards.
    void release() {
        for (VARIANT* v : blocks) free(v);
        blocks.clear();
    }
    ~variant_results() { release(); }
};
variant_results g_variant_results;

// One argument: its VARIANT, its value cell when it is passed by reference, the variable to
// write back (empty for none).
struct argument {
    VARIANT v;
    // build_reference points v.byref at this member, so an argument must not move between building
    // and write-back.
    union {
        uint8_t byte;
        int16_t i16;
        int32_t i32;
        double dbl;
    } cell;
    std::string write_back;
};

// Signs may stand anywhere, so 1-2 and a lone - pass; int_of then reads the leading number, giving
// 1 and 0.
bool is_integer_word(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (!((*s >= '0' && *s <= '9') || *s == '+' || *s == '-')) return false;
    return true;
}

// Needs exactly one dot and at least one digit: .5 and 5. pass, while 5 and 1e5 do not.
bool is_float_text(const char* s) {
    if (*s == '+' || *s == '-') ++s;
    int dots = 0, digits = 0;
    for (; *s; ++s) {
        if (*s == '.') ++dots;
        else if (*s >= '0' && *s <= '9') ++digits;
        else return false;
    }
    return dots == 1 && digits > 0;
}

int64_t int_of(const char* s) { return strtoll(s, nullptr, 10); }

// The value type the size and text rules give: VT_UI1, VT_I2, VT_I4 (by value a 64-bit integer),
// VT_R8, or VT_BSTR when none.
uint16_t kind_of(int size, const char* text) {
    // A given size wins over the text: size 8 makes 5 a double, and a size outside 1, 2, 4 and 8
    // gives text. Only size 0 lets the text decide.
    if (size == 1) return VT_UI1;
    if (size == 2) return VT_I2;
    if (size == 4 || (size == 0 && is_integer_word(text))) return VT_I4;
    if (size == 8 || (size == 0 && is_float_text(text))) return VT_R8;
    return VT_BSTR;
}

void build_value(argument& a, uint16_t kind, const char* text) {
    VariantInit(&a.v);
    switch (kind) {
    case VT_UI1: a.v.vt = VT_UI1; a.v.bVal = static_cast<uint8_t>(atoi(text)); break;
    case VT_I2: a.v.vt = VT_I2; a.v.iVal = static_cast<int16_t>(atoi(text)); break;
    // Integers pass as 64 bits, so addresses survive.
    case VT_I4: a.v.vt = VT_I8; a.v.llVal = int_of(text); break;
    case VT_R8: a.v.vt = VT_R8; a.v.dblVal = atof_text(text); break;
    // No copy is made and no BSTR is allocated: the pointer is the word in call_dll, which must
    // outlive the call and must not be freed through the VARIANT.
    default: a.v.vt = VT_BSTR; a.v.bstrVal = const_cast<char*>(text); break;
    }
}

void build_reference(argument& a, uint16_t kind, const char* text) {
    VariantInit(&a.v);
    a.v.vt = static_cast<uint16_t>(VT_BYREF | kind);
    switch (kind) {
    case VT_UI1: a.cell.byte = static_cast<uint8_t>(atoi(text)); break;
    case VT_I2: a.cell.i16 = static_cast<int16_t>(atoi(text)); break;
    // The cell has only 32 bits, unlike the by-value path: 4294967297 arrives as 1.
    case VT_I4: a.cell.i32 = static_cast<int32_t>(int_of(text)); break;
    default: a.cell.dbl = atof_text(text); break;
    }
    a.v.byref = &a.cell;
}

std::string cell_text(const argument& a) {
    char out[64];
    switch (a.v.vt & VT_TYPEMASK) {
    // A byte goes back as a character, though it was read as a number: 65 comes back as A, and 0
    // as empty text.
    case VT_UI1: snprintf(out, sizeof out, "%c", a.cell.byte); break;
    case VT_I2: snprintf(out, sizeof out, "%i", a.cell.i16); break;
    case VT_I4: snprintf(out, sizeof out, "%li", static_cast<long>(a.cell.i32)); break;
    default: format_double(out, sizeof out, "%.15f", a.cell.dbl); break;
    }
    return out;
}

// A handle word: only digits, "+" and "-", and no ".dll" in it.
bool is_handle_word(const char* word) { return is_integer_word(word) && !strcasestr(word, ".dll"); }

std::string lower(const char* s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
}

int call_dll(moxelInterp* interp, int argc, char** argv) {
    // Command, library and function make three words, and up to seven arguments make ten.
    if (argc < 3 || argc > 10) {
        ConsolePrintf("%s %s: Syntax is: %s\n", argv[0], "", argv[0]);
        moxel_set_result(interp, "");
        return 1;
    }
    // Empty words are refused before anything is loaded, so an empty text can only be passed
    // through a variable.
    for (int i = 0; i < argc; ++i)
        if (!argv[i] || !*argv[i]) {
            ConsolePrintf("%s: arg %i is NULL\n", argv[0], i);
            return 1;
        }
    const char* dll = argv[1];
    const char* function = argv[2];
    int count = argc - 3;
    // Both vectors get their final size here, because the VARIANTs point into their elements and
    // growth would move them.
    std::vector<std::string> words(static_cast<size_t>(count));
    std::vector<argument> args(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string& word = words[static_cast<size_t>(i)];
        argument& a = args[static_cast<size_t>(i)];
        word = argv[3 + i];
        int size = 0;
        // The last colon, if a digit follows, splits off a size: count:4 is count with size 4, a:0
        // gets size 1, and C:\lib stays whole. A literal 12:30 also loses its tail and passes as
        // the text 12.
        size_t colon = word.rfind(':');
        if (colon != std::string::npos && colon + 1 < word.size() && word[colon + 1] >= '0' && word[colon + 1] <= '9') {
            size = atoi(word.c_str() + colon + 1);
            if (size < 1) size = 1;
            word.resize(colon);
        }
        moxelVar* var = moxel_host.get_var(interp, word.c_str(), -1);
        auto* view = reinterpret_cast<moxelVarView*>(var);
        if (!view || !view->value) {
            build_value(a, kind_of(size, word.c_str()), word.c_str());
            continue;
        }
        if (view->type != 0) {
            // A variable of another kind passes its value as a literal would, and is not written back.
            word = view->value;
            build_value(a, kind_of(size, word.c_str()), word.c_str());
            continue;
        }
        uint16_t kind = kind_of(size, view->value);
        if (kind == VT_BSTR) {
            // Its own text: the function may change it in place.
            VariantInit(&a.v);
            a.v.vt = VT_BYREF | VT_BSTR;
            // The callee writes straight into the interpreter's storage, so no write-back is
            // needed and the text must not outgrow the room it has.
            a.v.byref = view->value;
            continue;
        }
        a.write_back = word;
        build_reference(a, kind, view->value);
    }
    std::vector<VARIANT> vs(static_cast<size_t>(count));
    // The copies still point at the cells in args, so what the function stores is found there
    // after the call.
    for (int i = 0; i < count; ++i) vs[static_cast<size_t>(i)] = args[static_cast<size_t>(i)].v;
    VARIANT* array = count ? vs.data() : nullptr;

    std::string word = lower(argv[0]);
    // calldllstr_cdecl becomes calldllstr with cdecl_form set. A name that matches none of the
    // special forms takes the integer path.
    bool cdecl_form = word.size() > 6 && word.compare(word.size() - 6, 6, "_cdecl") == 0;
    std::string base = cdecl_form ? word.substr(0, word.size() - 6) : word;
    int32_t error = 0;
    int64_t integer = 0;
    double real = 0;
    VARIANT variant;
    VariantInit(&variant);
    bool by_handle = is_handle_word(dll);
    dll_module module = nullptr;
    if (by_handle) {
        module = dll_module_from_value(static_cast<uint64_t>(int_of(dll)));
        if (!module) {
            ConsolePrintf("%s: Invalid DLL handle %s\n", argv[0], dll);
            return 1;
        }
    }
    // A text answer lies in the library: it stays loaded until the text is copied.
    dll_module held = nullptr;
    if (!by_handle && base == "calldllstr" && *dll) {
        held = dll_load(dll);
        if (!held) {
            ConsolePrintf("calldll: Could not load DLL %s\n", dll);
            moxel_set_result(interp, "");
            return 1;
        }
        module = held;
        by_handle = true;
    }
    moxel_source_line = __LINE__;
    if (base == "calldlldbl") {
        real = by_handle ? (cdecl_form ? CallDLLCDeclDouble(module, function, &error, count, array)
                                       : CallDLLDouble(module, function, &error, count, array))
                         : (cdecl_form ? CallDLLCDeclDouble(dll, function, &error, count, array)
                                       : CallDLLDouble(dll, function, &error, count, array));
    } else if (base == "calldllvariant") {
        variant = by_handle ? (cdecl_form ? CallDLLCDeclVariant(module, function, &error, count, array)
                                          : CallDLLVariant(module, function, &error, count, array))
                            : (cdecl_form ? CallDLLCDeclVariant(dll, function, &error, count, array)
                                          : CallDLLVariant(dll, function, &error, count, array));
    } else {
        integer = by_handle ? (cdecl_form ? CallDLLCDecl(module, function, &error, count, array)
                                          : CallDLL(module, function, &error, count, array))
                            : (cdecl_form ? CallDLLCDecl(dll, function, &error, count, array)
                                          : CallDLL(dll, function, &error, count, array));
    }
    std::string text;
    if (error == 0 && base == "calldllstr") {
        const char* at = reinterpret_cast<const char*>(static_cast<uintptr_t>(integer));
        text = at ? at : "";
    }
    // Freed only after the copy above, and on the error path as well. by_handle goes back to false
    // so that a missing function is reported with the library's name, not as a handle.
    if (held) {
        dll_free(held);
        by_handle = false;
    }
    // An error leaves before write-back, so numeric variables keep their old values.
    if (error != 0) {
        switch (error) {
        case DLL_CALL_NO_NAME: ConsolePrintf("calldll: Bad filename passed to DLL %s\n", dll); break;
        case DLL_CALL_NOT_LOADED: ConsolePrintf("calldll: Could not load DLL %s\n", dll); break;
        case DLL_CALL_NO_FUNCTION:
            ConsolePrintf("calldll: Function '%s' not located in lib ", function);
            ConsolePrintf(by_handle ? "referenced by handle %s\n" : "%s\n", dll);
            break;
        case DLL_CALL_BAD_TYPE: ConsolePrintf("calldll: Unhandled data type passed to %s\n", dll); break;
        default:
            ConsolePrintf("calldll: %s: Interface error %i calling %s in %s\n", argv[0], static_cast<int>(error),
                          function, dll);
        }
        moxel_set_result(interp, "");
        return 1;
    }
    // A variable passed twice has two cells; the later argument is written last and wins.
    for (const argument& a : args)
        if (!a.write_back.empty()) moxel_host.set_var(interp, a.write_back.c_str(), cell_text(a).c_str());
    char out[64];
    if (base == "calldlldbl") {
        format_double(out, sizeof out, "%.15f", real);
        moxel_set_result(interp, out);
    } else if (base == "calldllvariant") {
        // variant is local, so the answer is copied to the heap and the script gets its address in
        // decimal. Blocks pile up with each call until release.
        auto* block = static_cast<VARIANT*>(malloc(sizeof(VARIANT)));
        if (!block) {
            moxel_set_result(interp, "");
            return 1;
        }
        *block = variant;
        g_variant_results.blocks.push_back(block);
        snprintf(out, sizeof out, "%" PRIuPTR, reinterpret_cast<uintptr_t>(block));
        moxel_set_result(interp, out);
    } else if (base == "calldllstr") {
        moxel_set_result(interp, text.c_str());
    } else {
        // Only the low 32 bits are reported, as a signed number: 4294967295 gives -1.
        snprintf(out, sizeof out, "%d", static_cast<int32_t>(static_cast<uint64_t>(integer)));
        moxel_set_result(interp, out);
    }
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int _lib_cleanup(int) {
    g_variant_results.release();
    return 0;
}

MOXEL_PLUGIN_EXPORT int dorvoCommandCallDLL(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { return call_dll(interp, argc, argv); });
}

MOXEL_PLUGIN_EXPORT int dorvoCommandDLLOpen(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        dll_module module = dll_load(argv[1]);
        if (!module) {
            ConsolePrintf("%s: Failed to open %s\n", argv[0], argv[1]);
            moxel_set_result(interp, "0");
            return 1;
        }
        char out[32];
        // The address is written in digits alone, so is_handle_word recognises it when it comes
        // back as the library word of a call.
        snprintf(out, sizeof out, "%" PRIuPTR, reinterpret_cast<uintptr_t>(module));
        moxel_set_result(interp, out);
        return 0;
    });
}

MOXEL_PLUGIN_EXPORT int dorvoCommandDLLClose(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        // Only a handle that dll_open gave out and that is still open is released.
        int64_t value = is_integer_word(argv[1]) ? int_of(argv[1]) : 0;
        dll_module module = value > 0 ? dll_module_from_value(static_cast<uint64_t>(value)) : nullptr;
        // The null test comes first so that dll_free never gets a null module here; its nonzero
        // return is treated as a bad handle too.
        if (!module || dll_free(module) != 0) {
            ConsolePrintf("%s: Invalid DLL handle %s\n", argv[0], argv[1]);
            moxel_set_result(interp, "0");
            return 1;
        }
        moxel_set_result(interp, "1");
        return 0;
    });
}
