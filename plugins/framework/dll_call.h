// Calls into any shared library whose name and function are known only at run time, with the
// arguments given as VARIANTs (the asm plug-in's dll_run and the calldll plug-in use them).
//
// Each routine has a form taking a module handle from dll_load and a form taking a library name,
// which loads the library around the one call. The stdcall and cdecl routines are the same here:
// x86-64 has one calling convention, which libffi follows, so integer and pointer arguments
// travel in 64-bit registers, doubles in SSE registers, and a VARIANT result comes back the way
// the callee's compiler returns a 16-byte record.
//
// Arguments, by type word: VT_UI1/VT_I1, VT_I2, VT_I4 and VT_I8 as 64-bit integers (sign-extended);
// VT_R8 as a double; VT_BSTR and every VT_BYREF form as the address at the value; VT_EMPTY and
// VT_NULL as 0. Any other type word is error 4 and nothing is called. Integer results are the
// callee's full 64-bit register (a function declared to return a 32-bit int leaves its upper half
// to the callee's compiler).
#pragma once

#include <cstdint>

#include "platform/dynlib.h"
#include "plugins/framework/variant.h"

typedef dynlib_handle* dll_module;

// Error codes, 0 on entry to every routine.
enum : int32_t {
    DLL_CALL_OK = 0,
    DLL_CALL_NO_NAME = 1,      // library name missing or empty
    DLL_CALL_NOT_LOADED = 2,   // the library could not be loaded, or the handle is 0
    DLL_CALL_NO_FUNCTION = 3,  // function not found, or the routine's own refused name
    DLL_CALL_BAD_TYPE = 4,     // an argument type that cannot be passed
    DLL_CALL_BAD_ORDINAL = 5,  // "@N" with N below 1
    DLL_CALL_BAD_HANDLE = 6,   // a handle that no dll_load of this library gave out (or freed since)
};

// ---- Loading ------------------------------------------------------------------------------------
// Loads a library: a name without an extension gets ".so" and ".dll" stands for ".so"; a name
// without a folder is looked for beside the running program, then in the plug-in folder of the
// build or install, then by the system's own search (never the current folder first). The handle
// stays live until as many dll_free calls as loads. NULL on failure (dll_load_error says why).
dll_module dll_load(const char* name);
// 0 after releasing one load of a live handle; -1 for any other value (nothing is touched).
int dll_free(dll_module module);
bool dll_is_live(dll_module module);
// The live handle whose address is value, else NULL.
dll_module dll_module_from_value(uint64_t value);
const char* dll_load_error();

// ---- Calls ----------------------------------------------------------------------------------------
// function: an export's name, or "@" and an ordinal (shared libraries here have no ordinals: an
// ordinal of 1 or more is not found). args may be NULL with count 0. On any error the result is 0
// (0.0, an empty VARIANT). The refused names are each routine's own: CallDLL refuses "CallDLL",
// and so on; both VARIANT routines refuse "CallDLLVariant" in any case.
int64_t CallDLL(dll_module module, const char* function, int32_t* error, int count, VARIANT* args);
int64_t CallDLL(const char* dll, const char* function, int32_t* error, int count, VARIANT* args);
double CallDLLDouble(dll_module module, const char* function, int32_t* error, int count, VARIANT* args);
double CallDLLDouble(const char* dll, const char* function, int32_t* error, int count, VARIANT* args);
VARIANT CallDLLVariant(dll_module module, const char* function, int32_t* error, int count, VARIANT* args);
VARIANT CallDLLVariant(const char* dll, const char* function, int32_t* error, int count, VARIANT* args);
int64_t CallDLLCDecl(dll_module module, const char* function, int32_t* error, int count, VARIANT* args);
int64_t CallDLLCDecl(const char* dll, const char* function, int32_t* error, int count, VARIANT* args);
double CallDLLCDeclDouble(dll_module module, const char* function, int32_t* error, int count, VARIANT* args);
double CallDLLCDeclDouble(const char* dll, const char* function, int32_t* error, int count, VARIANT* args);
VARIANT CallDLLCDeclVariant(dll_module module, const char* function, int32_t* error, int count, VARIANT* args);
VARIANT CallDLLCDeclVariant(const char* dll, const char* function, int32_t* error, int count, VARIANT* args);

// ---- The parts of a call, for callers with argument rules of their own (the utility library) ----
// The function of a loaded library: a name, or "@" and an ordinal (error 5 below 1, else 3, as
// there are no ordinals here). NULL with *error set when there is none; *error is not touched
// otherwise.
void* dll_find_function(dll_module lib, const char* function, int32_t* error);

// One argument as the callee receives it: integers and pointers as 64-bit integers, doubles and
// floats in floating-point registers.
struct dll_arg {
    enum kind_t : uint8_t { integer, real, single } kind;
    union {
        int64_t i;
        double d;
        float f;
    };
};
enum class dll_result { integer, real, single, variant };
// Calls target with the arguments in order; result receives an int64_t, a double, a float or a
// VARIANT. False (nothing called) when libffi cannot describe the call.
bool dll_call_address(void* target, const dll_arg* args, int count, dll_result kind, void* result);
