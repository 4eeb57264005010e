// The VARIANT record the DLL-call routines and the variant plug-ins pass around: a 16-byte value
// with a type word at the start and its value at the eighth byte. Texts are plain 8-bit C strings
// (VT_BSTR holds the address of one), never automation strings.
#pragma once

#include <cstdint>

// Type words.
constexpr uint16_t VT_EMPTY = 0;
constexpr uint16_t VT_NULL = 1;
constexpr uint16_t VT_I2 = 2;
constexpr uint16_t VT_I4 = 3;
constexpr uint16_t VT_R8 = 5;
constexpr uint16_t VT_BSTR = 8;
constexpr uint16_t VT_I1 = 0x10;
constexpr uint16_t VT_UI1 = 0x11;
constexpr uint16_t VT_I8 = 0x14;
constexpr uint16_t VT_LPSTR = 30;
constexpr uint16_t VT_ARRAY = 0x2000;
constexpr uint16_t VT_BYREF = 0x4000;
constexpr uint16_t VT_TYPEMASK = 0x3F;     // the base type

struct VARIANT {
    uint16_t vt;
    uint16_t reserved1;
    uint16_t reserved2;
    uint16_t reserved3;
    union {
        int64_t llVal;
        int32_t lVal;
        int16_t iVal;
        int8_t cVal;
        uint8_t bVal;
        double dblVal;
        char* bstrVal;   // an 8-bit text the VARIANT does not own
        void* byref;     // VT_BYREF: the address of the value
    };
};
static_assert(sizeof(VARIANT) == 16, "a VARIANT is 16 bytes");

// Empty (VT_EMPTY, value 0).
void VariantInit(VARIANT* v);
// Empties it again; nothing is freed, since texts and referenced cells belong to the caller.
// 0 done, 1 for NULL.
int VariantClear(VARIANT* v);

inline uint16_t variant_base_type(const VARIANT* v) { return v ? static_cast<uint16_t>(v->vt & VT_TYPEMASK) : 0; }
inline bool variant_is_byref(const VARIANT* v) { return v && (v->vt & VT_BYREF) != 0; }
