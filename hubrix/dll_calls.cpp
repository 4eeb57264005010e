// The dynamic DLL calls: a function of any shared library, named at run time, called with an
// argument list of VARIANTs through the DLL-call routines the plug-ins use (libffi).
//
// x86-64 has one calling convention, so the stdcall and cdecl forms call alike; they keep their
// own refused names, empty-type tests and traces. Integers and pointers travel as 64-bit values,
// Singles and Doubles in floating-point registers. Only CallDLL traces every step, and only to a
// console the caller opened: a call never opens one.
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "plugins/framework/dll_call.h"

namespace hubrix {

namespace {

static_assert(sizeof(VARIANT) == sizeof(::VARIANT), "both VARIANT records are 16 bytes");

enum class result_kind { integer, single, real, variant };

struct call_form {
    const char* name;  // the export's own name, which it refuses to call
    bool nocase;       // the refusal ignores case
    bool traced;       // CallDLL's trace of every step
    bool cdecl_form;   // VT_EMPTY and VT_NULL only as the whole type word; the date line traced
    result_kind result;
};

constexpr call_form kCallDLL{"CallDLL", false, true, false, result_kind::integer};
constexpr call_form kCallDLLSingle{"CallDLLSingle", false, false, false, result_kind::single};
constexpr call_form kCallDLLDouble{"CallDLLDouble", true, false, false, result_kind::real};
constexpr call_form kCallDLLVariant{"CallDLLVariant", true, false, false, result_kind::variant};
constexpr call_form kCallDLLCDecl{"CallDLLCDecl", false, false, true, result_kind::integer};
constexpr call_form kCallDLLCDeclSingle{"CallDLLCDeclSingle", false, false, true, result_kind::single};
constexpr call_form kCallDLLCDeclDouble{"CallDLLCDeclDouble", false, false, true, result_kind::real};

const char* shown(const char* text) { return text ? text : "(null)"; }

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The text a string element carries (following a reference); NULL when it has none.
const char* element_text(const VARIANT& e) {
    if ((e.vt & VT_TYPEMASK) != VT_BSTR || (e.vt & VT_ARRAY)) return nullptr;
    if (e.vt & VT_BYREF) return e.pbstrVal ? *e.pbstrVal : nullptr;
    return e.bstrVal;
}

// An option word whose next argument is a secret: "password", "-key", "/pwd=" and the like.
bool is_secret_option(const char* text) {
    if (!text) return false;
    while (*text == '-' || *text == '/') text++;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '=' || text[n - 1] == ':')) n--;
    static const char* const kNames[] = {"password", "passwd", "pass", "pwd", "pw", "passphrase",
                                         "key", "apikey", "api_key", "secret", "token"};
    for (const char* name : kNames)
        if (strlen(name) == n && strncasecmp(text, name, n) == 0) return true;
    return false;
}

bool is_number_type(VARTYPE base) {
    switch (base) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_R4: case VT_R8: case VT_DATE: return true;
    default: return false;
    }
}

bool unhandled(const call_form& form, int index, VARTYPE vt) {
    if (form.traced) WriteF("CallDll() Unhandled data type in element %i type=[%i]\n", index, vt);
    return false;
}

// One element made an argument; false for a type that cannot be passed. index is the element's
// position, masked says its text is a secret the trace must not show.
bool pass_element(const call_form& form, VARIANT& e, int index, bool masked, dll_arg* out) {
    const bool trace = form.traced;
    const VARTYPE vt = e.vt;
    const VARTYPE base = vt & VT_TYPEMASK;
    const bool byref = (vt & VT_BYREF) != 0;
    out->kind = dll_arg::integer;
    out->i = 0;
    if (trace) WriteF("CallDLL() data VT_type(%i) is VT_0x%4.4x element addr=%p\n", index, vt, static_cast<void*>(&e));
    if (vt & VT_ARRAY) {
        // A SAFEARRAY** either way: the element's own pointer field, or the reference it holds.
        void* arg = byref ? static_cast<void*>(e.pparray) : static_cast<void*>(&e.parray);
        out->i = static_cast<int64_t>(address(arg));
        if (trace) {
            WriteF("(VT_ARRAY) [0x%x] ", vt);
            WriteLn(byref ? "SAFEARRAY ByRef\n" : "SAFEARRAY ByVal\n");
            WriteF("%i: PUSH Array[] as SAFEARRAY address 0x%" PRIxPTR "\n", index, address(arg));
        }
        return true;
    }
    if (trace) WriteF("CallDll() data[i].vt==%x\n", vt);
    const bool empty = form.cdecl_form ? (vt == VT_EMPTY || vt == VT_NULL) : (base == VT_EMPTY || base == VT_NULL);
    if (empty) {
        if (trace) WriteF("%i: PUSH Variant->VT_EMPTY addr d[%x] pvarVal[%" PRIxPTR "]\n", index, 0, address(e.byref));
        return true;
    }
    if (byref && base != VT_BSTR && base != VT_VARIANT) {
        if (!is_number_type(base)) return unhandled(form, index, vt);
        out->i = static_cast<int64_t>(address(e.byref));
        if (!trace) return true;
        uintptr_t p = address(e.byref);
        switch (base) {
        case VT_I1: WriteF("%i: PUSH char* %" PRIxPTR " (%x)\n", index, p, p ? static_cast<int>(*static_cast<int8_t*>(e.byref)) : 0); break;
        case VT_I2: WriteF("%i: PUSH short* %" PRIxPTR " (%x)\n", index, p, p ? static_cast<int>(*static_cast<int16_t*>(e.byref)) : 0); break;
        case VT_I4:
            WriteF("%i: PUSH long* BY_REF address: %" PRIxPTR " (%" PRIuPTR ") val %li\n", index, p, p,
                   p ? static_cast<long>(*static_cast<int32_t*>(e.byref)) : 0L);
            break;
        case VT_I8:
            WriteF("%i: PUSH long long* BY_REF address: %" PRIxPTR " val %" PRId64 "\n", index, p,
                   p ? *static_cast<int64_t*>(e.byref) : 0);
            break;
        case VT_R4:
            if (p) WriteF("%i: PUSH float BY_REF %f\n", index, static_cast<double>(*static_cast<float*>(e.byref)));
            else WriteF("%i: PUSH float BY_REF %x\n", index, 0);
            break;
        default: {
            const char* what = base == VT_DATE ? "date" : "double";
            if (p) WriteF("%i: PUSH %s BY_REF %f\n", index, what, *static_cast<double*>(e.byref));
            else WriteF("%i: PUSH %s BY_REF %x\n", index, what, 0);
        }
        }
        return true;
    }
    switch (base) {
    case VT_I1:
        out->i = e.cVal;
        if (trace) WriteF("%i: PUSH char %i\n", index, static_cast<int>(e.cVal));
        return true;
    case VT_I2:
        out->i = e.iVal;
        if (trace) WriteF("%i: PUSH short %i\n", index, static_cast<int>(e.iVal));
        return true;
    case VT_I4:
        out->i = e.lVal;
        if (trace) WriteF("%i: PUSH long %li\n", index, static_cast<long>(e.lVal));
        return true;
    case VT_I8:
        out->i = e.llVal;
        if (trace) WriteF("%i: PUSH long long %" PRId64 "\n", index, e.llVal);
        return true;
    case VT_R4:
        out->kind = dll_arg::single;
        out->f = e.fltVal;
        if (trace) WriteF("%i: PUSH float %f\n", index, static_cast<double>(e.fltVal));
        return true;
    case VT_R8:
    case VT_DATE:
        out->kind = dll_arg::real;
        out->d = e.dblVal;
        if (base == VT_DATE) {
            if (trace || form.cdecl_form) WriteF("%i: PUSH date %f\n", index, e.dblVal);
        } else if (trace) {
            WriteF("%i: PUSH double %f (0x%" PRIx64 ")\n", index, e.dblVal, static_cast<uint64_t>(e.llVal));
        }
        return true;
    case VT_BSTR:
        // The word itself: a string pointer, or by reference the pointer to the BSTR variable.
        out->i = static_cast<int64_t>(address(e.byref));
        if (trace) {
            const char* text = element_text(e);
            if (!text) WriteF("%i: PUSH string [NULL] (0x%" PRIxPTR ")\n", index, address(e.byref));
            else WriteF("%i: PUSH string [%s] (0x%" PRIxPTR ")\n", index, masked ? "********" : text, address(e.byref));
        }
        return true;
    case VT_VARIANT:
        out->i = static_cast<int64_t>(address(e.byref));
        if (trace)
            WriteF("%i: PUSH VT_BYREF|VT_VARIANT addr d[%p] pvarVal[%" PRIxPTR "]\n", index, static_cast<void*>(&e),
                   address(e.byref));
        return true;
    default: return unhandled(form, index, vt);
    }
}

// One call as every form makes it; false (result untouched) when nothing was called.
bool call(const call_form& form, const char* library, const char* function, int32_t* error, int32_t count,
          VARIANT* list, void* result) {
    int32_t ignored = 0;
    if (!error) error = &ignored;
    const bool trace = form.traced;
    if (trace) WriteF("Enter CallDLL(%s,%s,?,%i,%" PRIxPTR ")\n", shown(library), shown(function), count, address(list));
    *error = DLL_CALL_OK;
    if (!library || !*library) {
        *error = DLL_CALL_NO_NAME;
        return false;
    }
    dll_module lib = dll_load(library);
    if (!lib) {
        *error = DLL_CALL_NOT_LOADED;
        return false;
    }
    struct unload {
        dll_module lib;
        ~unload() { dll_free(lib); }
    } release{lib};
    if (!function || !*function) return false;
    if (function[0] == '@') {
        int16_t ordinal = static_cast<int16_t>(atoi(function + 1));
        if (trace && ordinal >= 1) WriteF("CallDLL Loading ordinal [%s] #%i\n", function, static_cast<int>(ordinal));
    }
    void* target = dll_find_function(lib, function, error);
    if (!target) return false;
    if (function[0] != '@' && (form.nocase ? strcasecmp(function, form.name) : strcmp(function, form.name)) == 0) {
        *error = DLL_CALL_NO_FUNCTION;
        return false;
    }
    if (trace) {
        WriteF("CallDLL ProcAddress[%s]=%p\n", function, target);
        WriteF("CallDLL() parameter count is %i\n", count);
    }
    if (!list || count < 0) count = 0;
    // A hidden result area comes first for a VARIANT result, as this library's own Variant
    // exports take theirs.
    const size_t hidden = form.result == result_kind::variant ? 1 : 0;
    VARIANT area;
    VariantInit(&area);
    std::vector<dll_arg> args(hidden + static_cast<size_t>(count));
    if (hidden) {
        args[0].kind = dll_arg::integer;
        args[0].i = static_cast<int64_t>(address(&area));
    }
    // The elements from the last to the first, as they were pushed; element 0 is the first
    // argument the target sees.
    for (int32_t i = count - 1; i >= 0; i--) {
        bool masked = i > 0 && is_secret_option(element_text(list[i - 1]));
        if (!pass_element(form, list[i], i, masked, &args[hidden + static_cast<size_t>(i)])) {
            *error = DLL_CALL_BAD_TYPE;
            return false;
        }
    }
    if (trace) WriteF("CallDLL is Calling DLL [%s] funct->[%s]\n", library, function);
    const int n = static_cast<int>(args.size());
    bool called = false;
    switch (form.result) {
    case result_kind::integer: {
        int64_t value = 0;
        called = dll_call_address(target, args.data(), n, dll_result::integer, &value);
        // The target's Long: the low 32 bits of its result register.
        *static_cast<int32_t*>(result) = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
        break;
    }
    case result_kind::single:
        called = dll_call_address(target, args.data(), n, dll_result::single, result);
        break;
    case result_kind::real:
        called = dll_call_address(target, args.data(), n, dll_result::real, result);
        break;
    case result_kind::variant: {
        int64_t returned = 0;
        called = dll_call_address(target, args.data(), n, dll_result::integer, &returned);
        const void* from = reinterpret_cast<const void*>(static_cast<uintptr_t>(returned));
        // The 16 bytes at the address the target answers (a NULL answer leaves the result empty).
        if (called && from) memcpy(result, from, sizeof(VARIANT));
        break;
    }
    }
    if (!called) *error = DLL_CALL_BAD_TYPE;
    return called;
}

template <class T>
T call_as(const call_form& form, const char* library, const char* function, int32_t* error, int32_t count,
          VARIANT* list) {
    T value{};
    if (!call(form, library, function, error, count, list, &value)) return T{};
    return value;
}

}  // namespace

int32_t CallDLL(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments) {
    return call_as<int32_t>(kCallDLL, library, function, error, count, arguments);
}

float CallDLLSingle(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments) {
    return call_as<float>(kCallDLLSingle, library, function, error, count, arguments);
}

double CallDLLDouble(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments) {
    return call_as<double>(kCallDLLDouble, library, function, error, count, arguments);
}

VARIANT* CallDLLVariant(VARIANT* result, const char* library, const char* function, int32_t* error, int32_t count,
                        VARIANT* arguments) {
    if (!result) {
        if (error) *error = DLL_CALL_OK;
        return nullptr;
    }
    VARIANT value;
    VariantInit(&value);
    if (!call(kCallDLLVariant, library, function, error, count, arguments, &value)) VariantInit(&value);
    *result = value;
    return result;
}

int32_t CallDLLCDecl(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments) {
    return call_as<int32_t>(kCallDLLCDecl, library, function, error, count, arguments);
}

float CallDLLCDeclSingle(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments) {
    return call_as<float>(kCallDLLCDeclSingle, library, function, error, count, arguments);
}

double CallDLLCDeclDouble(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments) {
    return call_as<double>(kCallDLLCDeclDouble, library, function, error, count, arguments);
}

}  // namespace hubrix
