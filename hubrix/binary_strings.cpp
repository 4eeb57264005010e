// BASIC-style binary strings: values as their little-endian bytes (Mk*), as a String or a byte
// array, and read back (Cv*). The layouts are binding: records written here are read elsewhere.
#include <cstring>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"

namespace hubrix {

namespace {

VARIANT* byte_array_variant(VARIANT* result, const void* data, size_t n) {
    if (!result) return nullptr;
    VariantInit(result);
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<uint32_t>(n));
    if (!a) return result;
    if (SafeArrayLock(a) != S_OK) {
        SafeArrayDestroy(a);
        return result;
    }
    memcpy(a->pvData, data, n);
    SafeArrayUnlock(a);
    result->vt = VT_ARRAY | VT_UI1;
    result->parray = a;
    return result;
}

// The first n bytes of text, when it holds that many: a BSTR of this library by its byte length,
// any other text by its C length (a zero byte ends it).
bool read_bytes(const char* text, void* out, size_t n) {
    if (!text) return false;
    size_t have = ole_is_live_bstr(const_cast<char*>(text)) ? SysStringByteLen(const_cast<char*>(text)) : strnlen(text, n);
    if (have < n) return false;
    memcpy(out, text, n);
    return true;
}

// Types whose 16 bytes are the whole value: no pointer to data owned elsewhere.
bool plain_value_type(VARTYPE vt) {
    if (vt & (VT_ARRAY | VT_BYREF | VT_INVALID_BITS)) return false;
    switch (vt & VT_TYPEMASK) {
        case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: case VT_VARIANT: case VT_LPSTR: case VT_LPWSTR:
        case 24: case 25: case 26: case 27: case 28: case 29: case 36: case 37: case 38:
            return false;
        default: return true;
    }
}

// The 16 bytes of a Variant's value, references followed; false when the value is a pointer.
bool variant_image(const VARIANT* v, VARIANT* image) {
    if (!v) return false;
    *image = *v;
    if ((v->vt & VT_BYREF) && !(v->vt & VT_ARRAY) && v->byref) {
        VARTYPE base = v->vt & static_cast<VARTYPE>(~VT_BYREF);
        if (!plain_value_type(base)) return false;
        image->vt = base;
        image->llVal = 0;
        size_t size = 8;
        switch (base & VT_TYPEMASK) {
            case VT_I2: case VT_BOOL: case VT_UI2: size = 2; break;
            case VT_I1: case VT_UI1: size = 1; break;
            case VT_I4: case VT_R4: case VT_ERROR: case VT_UI4: case VT_INT: case VT_UINT: size = 4; break;
            case VT_DECIMAL: memcpy(image, v->byref, 16); image->vt = VT_DECIMAL; return true;
            default: break;
        }
        memcpy(&image->llVal, v->byref, size);
        return true;
    }
    return plain_value_type(v->vt);
}

}  // namespace

BSTR Mki(int32_t value) {
    char b[5] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF), 0, 0, 0};
    return SysAllocStringByteLen(b, 4);
}

VARIANT* MkiB(VARIANT* result, int32_t value) {
    int32_t wide = low16(value);
    return byte_array_variant(result, &wide, 4);
}

int16_t Cvi(const char* text) {
    int16_t v = 0;
    return read_bytes(text, &v, 2) ? v : 0;
}

BSTR Mkl(int32_t value) { return SysAllocStringByteLen(reinterpret_cast<const char*>(&value), 4); }
// A Single travels as its 32 bits in an integer argument, so one entry serves both names.
BSTR Mkf(int32_t value) __attribute__((alias("Mkl")));

VARIANT* MklB(VARIANT* result, int32_t value) { return byte_array_variant(result, &value, 4); }
VARIANT* MkfB(VARIANT* result, int32_t value) __attribute__((alias("MklB")));

int32_t Cvl(const char* text) {
    int32_t v = 0;
    return read_bytes(text, &v, 4) ? v : 0;
}

float Cvf(const char* text) {
    float v = 0;
    return read_bytes(text, &v, 4) ? v : 0.0f;
}

BSTR Mkd(double value) { return SysAllocStringByteLen(reinterpret_cast<const char*>(&value), 8); }

VARIANT* MkdB(VARIANT* result, double value) { return byte_array_variant(result, &value, 8); }

double Cvd(const char* text) {
    double v = 0;
    return read_bytes(text, &v, 8) ? v : 0.0;
}

BSTR Mkv(const VARIANT* value) {
    VARIANT image;
    if (!variant_image(value, &image)) return nullptr;
    return SysAllocStringByteLen(reinterpret_cast<const char*>(&image), 16);
}

VARIANT* MkvB(VARIANT* result, const VARIANT* value) {
    if (!result) return nullptr;
    VARIANT image;
    if (!variant_image(value, &image)) {
        VariantInit(result);
        return result;
    }
    return byte_array_variant(result, &image, 16);
}

namespace {
// A Variant of 16 stored bytes, refused when they would make it hold a pointer.
VARIANT* variant_of_image(VARIANT* result, const unsigned char* bytes) {
    VariantInit(result);
    VARIANT image;
    memcpy(&image, bytes, 16);
    if (plain_value_type(image.vt)) *result = image;
    return result;
}
}  // namespace

VARIANT* Cvv(VARIANT* result, const char* text) {
    if (!result) return nullptr;
    unsigned char bytes[16];
    if (!read_bytes(text, bytes, 16)) {
        VariantInit(result);
        return result;
    }
    return variant_of_image(result, bytes);
}

VARIANT* CvvB(VARIANT* result, const VARIANT* array) {
    if (!result) return nullptr;
    VariantInit(result);
    if (!array || !(array->vt & VT_ARRAY) || !(array->vt & 0x11)) return result;
    SAFEARRAY* a = variant_array(array);
    if (!a || a->cDims != 1 || a->cbElements != 1 || !a->pvData || sa_count(a) < 16) return result;
    return variant_of_image(result, static_cast<const unsigned char*>(a->pvData));
}

}  // namespace hubrix
