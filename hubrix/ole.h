// Our own small OLE layer: byte and wide BSTRs, VARIANTs and SAFEARRAYs as the exports hand
// them across, with the Windows names the library's routines are written against.
//
// Ownership: every BSTR and SAFEARRAY this layer allocates is recorded in a table of live
// objects. SysFreeString and SafeArrayDestroy release only what the table holds, so a string or
// array the caller built itself (or one already freed) is left alone instead of corrupting the
// heap. The table's sizes are what tests read to show that an export frees what it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hubrix/hubrix145.h"

namespace hubrix {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);

constexpr VARTYPE VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6,
                  VT_DATE = 7, VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11,
                  VT_VARIANT = 12, VT_UNKNOWN = 13, VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17,
                  VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21, VT_INT = 22, VT_UINT = 23,
                  VT_LPSTR = 30, VT_LPWSTR = 31;
constexpr VARTYPE VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x3F, VT_INVALID_BITS = 0x8FC0;

constexpr uint16_t FADF_AUTO = 0x1, FADF_STATIC = 0x2, FADF_FIXEDSIZE = 0x10, FADF_BSTR = 0x100,
                   FADF_UNKNOWN = 0x200, FADF_DISPATCH = 0x400, FADF_VARIANT = 0x800,
                   FADF_HAVEVARTYPE = 0x80;

constexpr VARIANT_BOOL VB_TRUE = -1, VB_FALSE = 0;
inline VARIANT_BOOL vb_bool(bool b) { return b ? VB_TRUE : VB_FALSE; }
// Boolean and Integer arguments count by their low 16 bits.
inline bool flag_set(int32_t flag) { return (flag & 0xFFFF) != 0; }
inline int16_t low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// ---- BSTR --------------------------------------------------------------------------------------
// length bytes of data (zero-filled when data is NULL), then two zero bytes. NULL on failure.
BSTR SysAllocStringByteLen(const char* data, uint32_t length);
BSTR SysAllocString(const char16_t* text);                 // up to its zero unit; NULL for NULL
BSTR SysAllocStringLen(const char16_t* text, uint32_t count);  // count units (zeroed when NULL)
void SysFreeString(BSTR text);                             // only a live BSTR of this layer
uint32_t SysStringByteLen(const BSTR text);                // 0 for NULL
uint32_t SysStringLen(const BSTR text);                    // in UTF-16 units
bool ole_is_live_bstr(const BSTR text);
size_t ole_live_bstrs();
size_t ole_live_arrays();
// A byte BSTR of a C string (NULL for NULL or empty: the empty String crosses as NULL).
BSTR bstr_of(const char* text);
BSTR bstr_of(const char* data, size_t length);
// Frees *variable and stores value (which may be NULL).
void bstr_replace(BSTR* variable, BSTR value);

// ---- Wide text (the ANSI code page is UTF-8) ---------------------------------------------------
// Windows' counting contract: length -1 converts up to and including the terminator; with out
// NULL or out_size 0 the needed size is answered; 0 when it does not fit. Invalid input becomes
// U+FFFD.
int MultiByteToWideChar(const char* text, int length, char16_t* out, int out_size);
int WideCharToMultiByte(const char16_t* text, int length, char* out, int out_size);
std::u16string utf8_to_utf16(const char* text, size_t length);
std::string utf16_to_utf8(const char16_t* text, size_t count);

// ---- Last error ----------------------------------------------------------------------------------
void SetLastError(uint32_t code);
uint32_t GetLastError();

// ---- VARIANT ---------------------------------------------------------------------------------------
void VariantInit(VARIANT* v);
// Frees what a by-value VARIANT owns (its BSTR, its array) and empties it.
HRESULT VariantClear(VARIANT* v);
// Deep copy: strings and arrays are duplicated. dest is cleared first.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);

// ---- SAFEARRAY -------------------------------------------------------------------------------------
// bounds[0] is the leftmost dimension, as a caller writes them; the descriptor keeps them
// rightmost first.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower_bound, uint32_t count);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
uint32_t SafeArrayGetDim(const SAFEARRAY* array);
uint32_t SafeArrayGetElemsize(const SAFEARRAY* array);
HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* vt);
// dim is 1-based from the left.
HRESULT SafeArrayGetLBound(const SAFEARRAY* array, uint32_t dim, int32_t* bound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* array, uint32_t dim, int32_t* bound);
// indices[0] is the rightmost dimension (SafeArrayGetElement's order).
HRESULT SafeArrayPtrOfIndex(const SAFEARRAY* array, const int32_t* indices, void** element);
// Put copies a BSTR or VARIANT (the caller keeps its own); Get hands out a copy.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* value);
HRESULT SafeArrayGetElement(const SAFEARRAY* array, const int32_t* indices, void* value);
HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy);
// The descriptor's first bound (rgsabound[0], the rightmost dimension; the only one of a vector).
inline uint32_t sa_count(const SAFEARRAY* a) { return a->rgsabound[0].cElements; }
inline int32_t sa_lower(const SAFEARRAY* a) { return a->rgsabound[0].lLbound; }

// The array a VARIANT holds, following a reference; NULL when it holds none.
SAFEARRAY* variant_array(const VARIANT* v);
bool is_wide_bstr(const BSTR text);

}  // namespace hubrix
