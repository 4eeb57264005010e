// BSTR, VARIANT and SAFEARRAY marshalling: conversions between byte BSTRs, wide BSTRs and C heap
// strings, and the exports that build and inspect Variants and arrays.
#include "hubrix/marshal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hubrix {

namespace {

VARIANT* empty_result(VARIANT* result) {
    // The slot is initialised, not cleared, so anything it held before is not released. Callers
    // test result for NULL first.
    VariantInit(result);
    return result;
}

bool invalid_variant(const VARIANT* v) {
    // The type part is tested apart from the flag bits, so an array or by-reference flag on
    // VT_EMPTY still counts as invalid.
    return (v->vt & VT_TYPEMASK) == VT_EMPTY || (v->vt & VT_INVALID_BITS) != 0;
}

// A byte array of the bytes with the given lower bound, in a Variant of type 0x2011.
VARIANT* byte_array_result(VARIANT* result, const char* data, size_t length, int32_t lower_bound) {
    if (!result) return nullptr;
    VariantInit(result);
    // An oversized length or a failed allocation leaves the result VT_EMPTY. The array type is set
    // last, once there is an array to go with it.
    if (length > 0x7FFFFFFFu) return result;
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, lower_bound, static_cast<uint32_t>(length));
    if (!a) return result;
    if (length) memcpy(a->pvData, data, length);
    result->vt = VT_ARRAY | VT_UI1;
    result->parray = a;
    return result;
}

// The fixed-point digits of value with decimals places, as _fcvt gives them: the digits without
// leading zeros, the point position and the sign.
bool fcvt_digits(double value, int decimals, std::string* digits, int* point, bool* negative) {
    // Infinities and NaN have no digits to give.
    if (!std::isfinite(value)) return false;
    *negative = std::signbit(value) && value != 0;
    if (decimals < 0) decimals = 0;
    // The largest double has 309 integer digits, so with 100 decimals and the point the text takes
    // 410 characters and fits the buffer.
    if (decimals > 100) decimals = 100;
    char buffer[512];
    int n = snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
    if (n < 0 || n >= static_cast<int>(sizeof buffer)) return false;
    std::string text(buffer);
    size_t dot = text.find('.');
    std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    std::string all = whole + frac;
    // The point starts after the integer digits and moves left by one for each leading zero
    // dropped. 0.05 with 2 decimals gives "005" with the point at 1, then "5" with the point at
    // -1; 12.5 with 1 decimal gives "125" and 2. A value that prints as zero loses all its digits.
    int pos = static_cast<int>(whole.size());
    size_t lead = 0;
    while (lead < all.size() && all[lead] == '0') lead++;
    all.erase(0, lead);
    pos -= static_cast<int>(lead);
    *digits = all;
    *point = pos;
    return true;
}

}  // namespace

// ---- Internal routines -----------------------------------------------------------------------------

int16_t put_string_element_len(SAFEARRAY* array, int32_t index, const char* text, size_t length) {
    if (!array || !text || !*text || array->cDims == 0) return 0;
    // The bounds are compared in 64 bits, since lower plus count can pass the int32_t range.
    int64_t lower = sa_lower(array);
    // The last element is lower + count - 1: an index past it is refused.
    if (index < lower || index >= lower + static_cast<int64_t>(sa_count(array))) return 0;
    // Counting stops at the terminator or at length, whichever comes first, so a piece of a longer
    // text can be passed without copying it.
    size_t n = strnlen(text, length);
    std::u16string wide = utf8_to_utf16(text, n);
    // Keeps the byte length, two per unit, below 2^31.
    if (wide.size() > 0x3FFFFFF0u) return 0;
    BSTR element = SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
    if (!element) return 0;
    // The array takes its own copy, so the temporary element is freed whether or not the store
    // succeeds.
    HRESULT hr = SafeArrayPutElement(array, &index, element);
    SysFreeString(element);
    return hr == S_OK ? 1 : 0;
}

int16_t put_string_element(SAFEARRAY* array, int32_t index, const char* text) {
    // The NULL test has to stand here because strlen runs before the called routine can check
    // text.
    return put_string_element_len(array, index, text, text ? strlen(text) : 0);
}

// ---- Text conversions ----------------------------------------------------------------------------------

BSTR AToB(const char* text, int32_t limit) {
    if (!text) return nullptr;
    // A length of -1 makes the count include the terminator: "abc" needs 4, so a limit of 3
    // already fails. Zero, negative and larger limits have no effect.
    int need = MultiByteToWideChar(text, -1, nullptr, 0);
    if (need <= 0) return nullptr;
    // A limit below the text's length leaves too little room: the conversion fails.
    int size = limit > 0 && limit < need ? limit : need;
    std::u16string buffer(static_cast<size_t>(size), u'\0');
    if (MultiByteToWideChar(text, -1, buffer.data(), size) == 0) return nullptr;
    // Copies up to the first zero unit, so the unused tail of the buffer does not enter the BSTR.
    return SysAllocString(buffer.c_str());
}

BSTR BToA(const BSTR wide, int32_t limit) {
    if (!wide) return nullptr;
    // A BSTR is a byte pointer in this library; a wide one holds UTF-16 units behind it. With the
    // length -1 below, reading ends at the first zero unit, so text after an embedded zero is
    // dropped.
    const auto* units = reinterpret_cast<const char16_t*>(wide);
    int need = WideCharToMultiByte(units, -1, nullptr, 0);
    if (need <= 0) return nullptr;
    int size = limit > 0 && limit <= need ? limit : need;
    // The extra zero byte keeps the buffer terminated even when the conversion fills all size
    // bytes, which bstr_of on a plain C string depends on.
    std::string buffer(static_cast<size_t>(size) + 1, '\0');
    if (WideCharToMultiByte(units, -1, buffer.data(), size) == 0) return nullptr;
    return bstr_of(buffer.c_str());
}

VARIANT* AToBV(VARIANT* result, const char* text) {
    if (!result) return nullptr;
    VariantInit(result);
    if (!text) return result;
    result->vt = VT_BSTR;
    // When the conversion fails the Variant is still a VT_BSTR, holding NULL. A NULL text, by
    // contrast, leaves it VT_EMPTY.
    result->bstrVal = AToB(text, 0);
    return result;
}

VARIANT* AToAV(VARIANT* result, const char* text) {
    if (!result) return nullptr;
    VariantInit(result);
    if (!text) return result;
    // The bytes are kept as they are in a byte BSTR, and the type VT_LPSTR tells this result from
    // the wide text that AToBV makes.
    result->vt = VT_LPSTR;
    result->bstrVal = bstr_of(text);
    return result;
}

BSTR DToA(double value, int32_t decimals) {
    std::string digits;
    int point = 0;
    bool negative = false;
    // Just the low 16 bits of decimals count. NULL is returned for a value that is not finite, for
    // one that prints as zero and so has no digits left, and for 256 digits or more.
    if (!fcvt_digits(value, low16(decimals), &digits, &point, &negative) || digits.empty() || digits.size() >= 256)
        return nullptr;
    std::string out = negative ? "-" : "";
    if (point > 0) {
        if (static_cast<size_t>(point) > digits.size()) digits.append(static_cast<size_t>(point) - digits.size(), '0');
        // The digits are split at the point: "125" with the point at 2 gives "12.5". With 0
        // decimals the dot stays, so 12 gives "12.".
        out += digits.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits.substr(static_cast<size_t>(point));
    } else {
        out += "0.";
        // A point at or left of the first digit means zeros between the dot and the digits. For
        // 0.05 the digits are "5" and the point is -1, so one zero is added and the text is
        // "0.05".
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    }
    return bstr_of(out.c_str());
}

// The stored byte length is used instead of a search for the terminator, so embedded zero bytes
// are kept.
BSTR ANSIStr(const BSTR text) { return text ? bstr_of(text, SysStringByteLen(text)) : nullptr; }
BSTR CStrToVBStr(const char* text) { return bstr_of(text); }
// The copy is on the C heap and belongs to the caller, who passes the address to CStrFree when
// done.
intptr_t VBStrToCStr(const char* text) { return text ? reinterpret_cast<intptr_t>(strdup(text)) : 0; }
// The block comes from malloc with undefined content; it too is released through CStrFree. A size
// of 0 or less gives address 0.
intptr_t CStrAlloc(int32_t size) { return size > 0 ? reinterpret_cast<intptr_t>(malloc(static_cast<size_t>(size))) : 0; }

// The address must come from VBStrToCStr or CStrAlloc, which use the C heap. A BSTR has its own
// allocator and goes to FreeString or FreeANSIStr.
VARIANT_BOOL CStrFree(intptr_t address) {
    if (!address) return VB_FALSE;
    free(reinterpret_cast<void*>(address));
    return VB_TRUE;
}

int32_t CStrLen(const char* text) { return text ? static_cast<int32_t>(strlen(text)) : 0; }
// The alias names a linker symbol, so CStrLen must keep C linkage and stay defined in this source
// file.
int32_t ANSIStrLen(const char* text) __attribute__((alias("CStrLen")));
// Counts bytes, not characters: a wide "abc" gives 6.
int32_t SysLen(const BSTR text) { return static_cast<int32_t>(SysStringByteLen(text)); }
intptr_t StrCast(intptr_t value) { return value; }
intptr_t LongCast(intptr_t value) __attribute__((alias("StrCast")));
// No copy is made, so the address is good for as long as the caller's string lives.
intptr_t GetStringPointer(const char* text) { return reinterpret_cast<intptr_t>(text); }
VARIANT_BOOL IsUnicode(const BSTR text) { return vb_bool(is_wide_bstr(text)); }

void FreeString(BSTR* variable) {
    // The variable is set to NULL after the free, so a second call on it stops here.
    if (!variable || !*variable) return;
    SysFreeString(*variable);
    *variable = nullptr;
}

VARIANT_BOOL FreeANSIStr(BSTR* variable) {
    if (!variable || !*variable) return VB_FALSE;
    // The free itself cannot fail; an error value left by an earlier call says nothing about it.
    SysFreeString(*variable);
    *variable = nullptr;
    return VB_TRUE;
}

// ---- Variants and arrays ----------------------------------------------------------------------------------

VARIANT_BOOL EmptyVariant(VARIANT* variant) {
    if (!variant) return VB_FALSE;
    return vb_bool(VariantClear(variant) == S_OK);
}

VARIANT_BOOL IsValidVariant(const VARIANT* variant) {
    if (!variant) return VB_FALSE;
    return vb_bool(!invalid_variant(variant));
}

VARIANT_BOOL IsSet(const VARIANT* variant) {
    // A by-reference Variant that is not an array counts as set whatever it points to, and so does
    // a VT_BSTR holding NULL.
    if (!variant || variant->vt == VT_EMPTY || variant->vt == VT_NULL) return VB_FALSE;
    if (variant->vt & VT_ARRAY) {
        SAFEARRAY* a = variant_array(variant);
        if (!a || a->cDims == 0 || sa_count(a) == 0) return VB_FALSE;
    }
    return VB_TRUE;
}

int32_t GetArrayDimensions(const VARIANT* variant) {
    SAFEARRAY* a = variant_array(variant);
    return a ? static_cast<int32_t>(SafeArrayGetDim(a)) : 0;
}

int32_t GetArrayCount(const VARIANT* variant) {
    SAFEARRAY* a = variant_array(variant);
    // The dimension count is tested first, so sa_count is not asked about an array without bounds.
    return a && a->cDims ? static_cast<int32_t>(sa_count(a)) : 0;
}

int32_t ElementCount(const VARIANT* variant) {
    if (!variant || invalid_variant(variant)) return 0;
    return GetArrayCount(variant);
}

VARIANT* CArray(VARIANT* result, const char* text, int32_t lower_bound) {
    if (!result) return nullptr;
    if (!text || !*text) return empty_result(result);
    // The terminator is left out, unlike in CStrConv: "abc" with lower bound 1 gives three
    // elements, 1 to 3.
    return byte_array_result(result, text, strlen(text), lower_bound);
}

VARIANT* CStrConv(VARIANT* result, BSTR* variable) {
    if (!result) return nullptr;
    if (!variable) return empty_result(result);
    // The bytes and their terminator (a NULL BSTR is the empty text: the single 0).
    uint32_t n = SysStringByteLen(*variable);
    // Built from the stored length, so embedded zeros stay. "abc" becomes four elements, 0 to 3,
    // the last being the terminator.
    std::string bytes(*variable ? *variable : "", n);
    bytes.push_back('\0');
    return byte_array_result(result, bytes.data(), bytes.size(), 0);
}

VARIANT* VariantArrayToSafeArray(VARIANT* result, VARIANT* first, int32_t count, int32_t lower_bound,
                                 int32_t* error) {
    if (!result) return nullptr;
    VariantInit(result);
    // The error codes are 0 for success, 1 for a NULL first, 2 when the array could not be made (a
    // negative count included) and 3 when an element could not be stored.
    if (error) *error = 0;
    if (!first) {
        if (error) *error = 1;
        return result;
    }
    // Negative lower bounds are raised to 0.
    SAFEARRAY* a = count >= 0 ? SafeArrayCreateVector(VT_VARIANT, lower_bound > 0 ? lower_bound : 0,
                                                      static_cast<uint32_t>(count))
                              : nullptr;
    if (!a) {
        if (error) *error = 2;
        result->vt = VT_ARRAY | VT_VARIANT;
        return result;
    }
    int32_t index = sa_lower(a);
    // Two counters run side by side: i walks the caller's Variants from 0 and index walks the new
    // array from its lower bound.
    for (int32_t i = 0; i < count; i++, index++) {
        const VARIANT* v = &first[i];
        if (!(v->vt & VT_ARRAY) && (v->vt & VT_TYPEMASK) == VT_BSTR) {
            BSTR s = (v->vt & VT_BYREF) ? (v->pbstrVal ? *v->pbstrVal : nullptr) : v->bstrVal;
            // A NULL or byte text is not stored and its cell stays VT_EMPTY. The loop still
            // advances index, so later elements keep their positions.
            if (!s || !is_wide_bstr(s)) continue;
        }
        if (SafeArrayPutElement(a, &index, v) != S_OK) {
            if (error) *error = 3;
            // The partly filled array is dropped and the result stays VT_EMPTY.
            SafeArrayDestroy(a);
            return result;
        }
    }
    result->vt = VT_ARRAY | VT_VARIANT;
    result->parray = a;
    return result;
}

BSTR GetVariantArray(const VARIANT* variant, int32_t a, int32_t b) {
    // The type must be exactly an array of BSTR held by value, and a and b count from 1.
    if (!variant || variant->vt != (VT_ARRAY | VT_BSTR) || a < 1 || b < 1 || !variant->parray) return nullptr;
    SAFEARRAY* array = variant->parray;
    if (array->cDims != 2 || SafeArrayLock(array) != S_OK) return nullptr;
    // Zero-based whatever the bounds: the index vector is taken as it is given.
    int32_t indices[2] = {b - 1, a - 1};
    BSTR element = nullptr;
    BSTR out = nullptr;
    // The element received is a copy owned by this function. A wide one is converted and then
    // freed; a byte one is handed to the caller as it is.
    if (SafeArrayGetElement(array, indices, &element) == S_OK) {
        if (is_wide_bstr(element)) {
            out = BToA(element, 0);
            SysFreeString(element);
        } else {
            out = element;
        }
    }
    SafeArrayUnlock(array);
    return out;
}

int32_t VariantToArray(const VARIANT* variant, SAFEARRAY** target, int32_t convert) {
    if (!variant || !target || !(variant->vt & VT_ARRAY)) return 0;
    // The old target goes before the source is examined, so a later return of 0 leaves the caller
    // with NULL, not with the earlier array.
    if (*target) {
        SafeArrayDestroy(*target);
        *target = nullptr;
    }
    SAFEARRAY* source = variant_array(variant);
    if (!source || source->cDims == 0) return 0;
    bool bstrs = source->fFeatures & FADF_BSTR;
    bool variants = source->fFeatures & FADF_VARIANT;
    if (!bstrs && !variants) return 0;
    // An array of BSTR is copied whole, with all its dimensions, unless conversion is asked for.
    // An array of Variants takes the conversion path below whatever the flag says, and that path
    // handles one dimension.
    if (bstrs && !flag_set(convert)) {
        if (SafeArrayCopy(source, target) != S_OK) return 0;
        return static_cast<int32_t>(sa_count(source));
    }
    if (source->cDims != 1) return 0;
    SAFEARRAY* out = SafeArrayCreateVector(VT_BSTR, sa_lower(source), sa_count(source));
    if (!out) return 0;
    // The 64-bit bounds let the loop end even when the last index is 2147483647. An empty source
    // gives last = lower - 1, so the loop does not run.
    int64_t last = static_cast<int64_t>(sa_lower(source)) + sa_count(source) - 1;
    for (int64_t i = sa_lower(source); i <= last; i++) {
        int32_t index = static_cast<int32_t>(i);
        BSTR text = nullptr;
        if (bstrs) {
            BSTR element = nullptr;
            if (SafeArrayGetElement(source, &index, &element) != S_OK) break;
            text = BToA(element, 0);
            SysFreeString(element);
        } else {
            void* cell = nullptr;
            // The cell is read in place, so unlike the BSTR branch there is no element copy to
            // free.
            if (SafeArrayPtrOfIndex(source, &index, &cell) != S_OK) break;
            const VARIANT* v = static_cast<const VARIANT*>(cell);
            // A cell that is not text is skipped, and its place in the output stays NULL.
            if ((v->vt & VT_TYPEMASK) != VT_BSTR || (v->vt & VT_ARRAY)) continue;
            BSTR s = (v->vt & VT_BYREF) ? (v->pbstrVal ? *v->pbstrVal : nullptr) : v->bstrVal;
            text = BToA(s, 0);
        }
        // The array keeps its own copy, so text is freed at once on success and failure alike.
        HRESULT hr = SafeArrayPutElement(out, &index, text);
        SysFreeString(text);
        if (hr != S_OK) {
            // A failed store drops the whole result for a Variant source, while for a BSTR source
            // the elements stored so far are kept.
            if (variants) {
                SafeArrayDestroy(out);
                return 0;
            }
            break;
        }
    }
    *target = out;
    // This is the size of the new array; elements left NULL are counted too.
    return static_cast<int32_t>(sa_count(out));
}

}  // namespace hubrix
