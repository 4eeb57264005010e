// The OLE layer: BSTRs, VARIANTs and SAFEARRAYs of our own (see ole.h).
#include "hubrix/ole.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

namespace hubrix {

namespace {

// A BSTR block: 4 spare bytes (keep the text 8-byte aligned), the 32-bit byte length, the
// bytes, two zero bytes.
constexpr size_t kBstrHeader = 8;

// Holds the address of the text, not of the malloc block 8 bytes before it, because the text
// pointer is what callers pass around. SysFreeString and ole_is_live_bstr look pointers up here
// without reading the memory behind them.
std::unordered_set<const void*>& live_bstrs() {
    static std::unordered_set<const void*> set;
    return set;
}
// Keyed by the SAFEARRAY descriptor inside array_block, not by the start of the block. Membership
// is what shows that the hidden header in front of a descriptor may be read and that the memory
// may be freed here.
std::unordered_set<const void*>& live_arrays() {
    static std::unordered_set<const void*> set;
    return set;
}

// Each thread has its own value, so an error set on one thread is not seen by GetLastError on
// another.
thread_local uint32_t g_last_error = 0;

// The descriptor is preceded by the element type, as FADF_HAVEVARTYPE arrays carry it.
struct array_block {
    // Element type given to SafeArrayCreate; SafeArrayGetVartype reads it back through block_of.
    VARTYPE vt;
    uint16_t pad[3];
    SAFEARRAY sa;  // followed by cDims - 1 more bounds
};

// Steps back from the descriptor to the start of its allocation, the pointer that free needs.
// Valid only for a descriptor made by SafeArrayCreate, so callers check known_array first.
array_block* block_of(const SAFEARRAY* a) {
    return reinterpret_cast<array_block*>(reinterpret_cast<char*>(const_cast<SAFEARRAY*>(a)) -
                                          offsetof(array_block, sa));
}

// Gives the bytes per cell, or 0 for a type that cannot be an array element; SafeArrayCreate turns
// that 0 into a null result.
uint32_t element_size(VARTYPE vt) {
    switch (vt) {
        case VT_I1: case VT_UI1: return 1;
        case VT_I2: case VT_UI2: case VT_BOOL: return 2;
        case VT_I4: case VT_UI4: case VT_R4: case VT_ERROR: case VT_INT: case VT_UINT: return 4;
        case VT_R8: case VT_CY: case VT_DATE: case VT_I8: case VT_UI8: return 8;
        case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

// Multiplies the counts of the dimensions, so a single empty dimension makes the total 0.
// SafeArrayCreate caps the product at 0x7FFFFFFF, so it cannot overflow for arrays made there.
uint64_t total_elements(const SAFEARRAY* a) {
    uint64_t n = 1;
    for (uint32_t i = 0; i < a->cDims; i++) n *= a->rgsabound[i].cElements;
    return n;
}

bool known_array(const SAFEARRAY* a) { return a && live_arrays().count(a) != 0; }

// Frees what the cells own but leaves the cell storage itself to SafeArrayDestroy. Freed string
// cells are set to null so that no dangling pointer stays behind.
void release_elements(SAFEARRAY* a) {
    if (!a->pvData) return;
    uint64_t n = total_elements(a);
    if (a->fFeatures & FADF_BSTR) {
        BSTR* items = static_cast<BSTR*>(a->pvData);
        for (uint64_t i = 0; i < n; i++) {
            SysFreeString(items[i]);
            items[i] = nullptr;
        }
    } else if (a->fFeatures & FADF_VARIANT) {
        VARIANT* items = static_cast<VARIANT*>(a->pvData);
        for (uint64_t i = 0; i < n; i++) VariantClear(&items[i]);
    }
}

}  // namespace

// ---- BSTR ------------------------------------------------------------------------------------------

BSTR SysAllocStringByteLen(const char* data, uint32_t length) {
    // The limit leaves room for the header and terminator: 0x7FFFFFF0 + 8 + 2 is still below
    // 0x80000000, so the size cannot wrap even where size_t has 32 bits.
    if (length > 0x7FFFFFF0u) return nullptr;
    char* block = static_cast<char*>(malloc(kBstrHeader + length + 2));
    if (!block) return nullptr;
    memset(block, 0, 4);
    memcpy(block + 4, &length, 4);
    char* text = block + kBstrHeader;
    // Null data asks for a zeroed string of the given length, which SysAllocStringLen then fills
    // in.
    if (data) memcpy(text, data, length);
    else memset(text, 0, length);
    // Two zero bytes end the text both as bytes and as UTF-16. They are not counted in the stored
    // length.
    text[length] = 0;
    text[length + 1] = 0;
    try {
        // The string has to be registered before it is handed out, since SysFreeString ignores
        // unknown pointers. If the insert throws, the block is freed and the caller sees an
        // ordinary allocation failure.
        live_bstrs().insert(text);
    } catch (const std::bad_alloc&) {
        free(block);
        return nullptr;
    }
    return text;
}

BSTR SysAllocStringLen(const char16_t* text, uint32_t count) {
    // Keeps count * 2 within the byte limit above: 0x3FFFFFF0 units make 0x7FFFFFE0 bytes.
    if (count > 0x3FFFFFF0u) return nullptr;
    BSTR b = SysAllocStringByteLen(nullptr, count * 2);
    if (b && text) memcpy(b, text, count * 2u);
    return b;
}

BSTR SysAllocString(const char16_t* text) {
    if (!text) return nullptr;
    size_t n = 0;
    while (text[n]) n++;
    if (n > 0x3FFFFFF0u) return nullptr;
    return SysAllocStringLen(text, static_cast<uint32_t>(n));
}

void SysFreeString(BSTR text) {
    if (!text) return;
    // Erasing first makes the registry decide ownership: a second free of the same pointer finds
    // no entry and returns before touching the memory.
    if (live_bstrs().erase(text) == 0) return;  // not ours, or freed before
    free(text - kBstrHeader);
}

// Reads the length from the 4 bytes before the text, so the pointer must be null or a real BSTR;
// the registry is not consulted. Embedded zero bytes are counted.
uint32_t SysStringByteLen(const BSTR text) {
    if (!text) return 0;
    uint32_t n;
    memcpy(&n, text - 4, 4);
    return n;
}

// Counts whole UTF-16 units; an odd last byte is dropped, so 5 bytes give 2.
uint32_t SysStringLen(const BSTR text) { return SysStringByteLen(text) / 2; }

bool ole_is_live_bstr(const BSTR text) { return text && live_bstrs().count(text) != 0; }
size_t ole_live_bstrs() { return live_bstrs().size(); }
size_t ole_live_arrays() { return live_arrays().size(); }

// Empty input yields a null BSTR rather than an allocated empty one, the same result as an
// allocation failure.
BSTR bstr_of(const char* data, size_t length) {
    if (!data || length == 0 || length > 0x7FFFFFF0u) return nullptr;
    return SysAllocStringByteLen(data, static_cast<uint32_t>(length));
}

BSTR bstr_of(const char* text) { return text ? bstr_of(text, strlen(text)) : nullptr; }

// Takes ownership of value: it ends up in the variable, or is freed when there is no variable to
// hold it. Storing the pointer already held must not free it, hence the comparison.
void bstr_replace(BSTR* variable, BSTR value) {
    if (!variable) {
        SysFreeString(value);
        return;
    }
    if (*variable != value) SysFreeString(*variable);
    *variable = value;
}

// Guesses from the second byte, which is zero when the first little-endian unit is below 0x100: 41
// 00 counts as wide, 41 42 does not. The length test rules out a one-byte string, whose second
// byte is just the terminator.
bool is_wide_bstr(const BSTR text) { return text && text[1] == 0 && SysStringLen(text) > 0; }

// ---- Wide text ---------------------------------------------------------------------------------------

std::u16string utf8_to_utf16(const char* text, size_t length) {
    // Decodes one sequence per round and never fails: malformed input becomes U+FFFD and decoding
    // goes on. For E2 82 AC the lead byte leaves 2, then the two continuation bytes give 0x82 and
    // 0x20AC.
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        uint32_t c = s[i];
        size_t need = 0;
        // Smallest code point that needs this many bytes; anything lower is an overlong form and
        // is rejected, such as C0 80 for zero.
        uint32_t min = 0;
        if (c < 0x80) need = 0;
        else if ((c & 0xE0) == 0xC0) { need = 1; c &= 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { need = 2; c &= 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { need = 3; c &= 0x07; min = 0x10000; }
        else { out.push_back(0xFFFD); i++; continue; }
        // j counts the lead byte plus the continuation bytes accepted, so it ends at need + 1 only
        // for a complete sequence. In E2 82 41 it stops at 2, and the 41 is then decoded on its
        // own as "A".
        size_t j = 1;
        for (; j <= need && i + j < length && (s[i + j] & 0xC0) == 0x80; j++) c = (c << 6) | (s[i + j] & 0x3F);
        if (j <= need || c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out.push_back(0xFFFD);
            i += j;  // the bytes read so far make one bad sequence
            continue;
        }
        i += need + 1;
        if (c >= 0x10000) {
            // Splits the code point into a surrogate pair. For U+1F600 the remainder is 0xF600,
            // whose top ten bits give D83D and low ten bits DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string utf16_to_utf8(const char16_t* text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; i++) {
        uint32_t c = text[i];
        // A high surrogate is joined only with a low one directly after it, and the extra i++
        // consumes that second unit. A surrogate without its partner, including a high one at the
        // end, becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            i++;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

int MultiByteToWideChar(const char* text, int length, char16_t* out, int out_size) {
    if (!text || length == 0 || out_size < 0) return 0;
    // A negative length means zero-terminated text, and the terminator is converted and counted
    // too: "Hi" with -1 needs 3 units. With an explicit length no terminator is added.
    size_t n = length < 0 ? strlen(text) + 1 : static_cast<size_t>(length);
    std::u16string wide = utf8_to_utf16(text, n);
    if (wide.size() > 0x7FFFFFFF) return 0;
    int need = static_cast<int>(wide.size());
    // Without a buffer the call only reports the size needed. A buffer that is too small gets
    // nothing written and the result is 0, not a truncated text.
    if (!out || out_size == 0) return need;
    if (need > out_size) return 0;
    memcpy(out, wide.data(), wide.size() * 2);
    return need;
}

// Mirror of MultiByteToWideChar with the same size query and the same 0 on failure, but sizes here
// are bytes: a lone U+20AC with length -1 needs 4, three for the character and one for the
// terminator.
int WideCharToMultiByte(const char16_t* text, int length, char* out, int out_size) {
    if (!text || length == 0 || out_size < 0) return 0;
    size_t n = 0;
    if (length < 0) {
        while (text[n]) n++;
        n++;
    } else {
        n = static_cast<size_t>(length);
    }
    std::string bytes = utf16_to_utf8(text, n);
    if (bytes.size() > 0x7FFFFFFF) return 0;
    int need = static_cast<int>(bytes.size());
    if (!out || out_size == 0) return need;
    if (need > out_size) return 0;
    memcpy(out, bytes.data(), bytes.size());
    return need;
}

// ---- Last error ----------------------------------------------------------------------------------------

void SetLastError(uint32_t code) { g_last_error = code; }
uint32_t GetLastError() { return g_last_error; }

// ---- VARIANT ---------------------------------------------------------------------------------------------

void VariantInit(VARIANT* v) {
    if (v) memset(v, 0, sizeof *v);
}

// Frees what the variant owns and resets it to all zero bytes. On an error return the variant is
// left as it was, so a locked array stays attached to it.
HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    if (v->vt & VT_INVALID_BITS) return DISP_E_BADVARTYPE;
    // A by-reference variant points at storage that belongs to someone else, so only the variant
    // itself is reset.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            // An array that is not in the registry was not made here, or is already destroyed; it
            // is dropped without being freed.
            if (v->parray && known_array(v->parray)) {
                HRESULT hr = SafeArrayDestroy(v->parray);
                if (hr != S_OK) return hr;
            }
        } else if ((v->vt & VT_TYPEMASK) == VT_BSTR || (v->vt & VT_TYPEMASK) == VT_LPSTR) {
            SysFreeString(v->bstrVal);
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (source->vt & VT_INVALID_BITS) return DISP_E_BADVARTYPE;
    // The copy is built completely in a local, so a failed allocation leaves dest untouched.
    // By-reference variants keep the same pointer; strings and arrays held by value are
    // duplicated.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            copy.parray = nullptr;
            if (source->parray) {
                HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
                if (hr != S_OK) return hr;
            }
        } else if ((source->vt & VT_TYPEMASK) == VT_BSTR || (source->vt & VT_TYPEMASK) == VT_LPSTR) {
            if (source->bstrVal) {
                copy.bstrVal = SysAllocStringByteLen(source->bstrVal, SysStringByteLen(source->bstrVal));
                if (!copy.bstrVal) return E_OUTOFMEMORY;
            }
        }
    }
    // Cleared only after the duplicate exists, since releasing the old content of dest could also
    // release data that source refers to.
    if (dest != source) VariantClear(dest);
    *dest = copy;
    return S_OK;
}

// ---- SAFEARRAY -------------------------------------------------------------------------------------------

SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) {
    uint32_t size = element_size(vt);
    if (size == 0 || dims == 0 || dims > 64 || !bounds) return nullptr;
    uint64_t n = 1;
    for (uint32_t i = 0; i < dims; i++) {
        n *= bounds[i].cElements;
        // Checked after each factor: n stays below 2^31 and the next count is below 2^32, so the
        // 64-bit product cannot wrap. A zero count is allowed and makes an array without data.
        if (n > 0x7FFFFFFFu) return nullptr;
    }
    if (n * size > 0x7FFFFFFFu) return nullptr;
    // SAFEARRAY already contains the first bound, so only dims - 1 more are added.
    size_t bytes = offsetof(array_block, sa) + sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<array_block*>(calloc(1, bytes));
    if (!block) return nullptr;
    block->vt = vt;
    SAFEARRAY* a = &block->sa;
    a->cDims = static_cast<uint16_t>(dims);
    a->cbElements = size;
    a->fFeatures = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR) a->fFeatures |= FADF_BSTR;
    if (vt == VT_VARIANT) a->fFeatures |= FADF_VARIANT;
    if (vt == VT_UNKNOWN) a->fFeatures |= FADF_UNKNOWN;
    if (vt == VT_DISPATCH) a->fFeatures |= FADF_DISPATCH;
    // Bounds are stored in reverse: for bounds of 2 and 3 elements, rgsabound holds 3, then 2. The
    // bound getters and SafeArrayCopy undo this with cDims - dim and cDims - 1 - i.
    for (uint32_t i = 0; i < dims; i++) a->rgsabound[i] = bounds[dims - 1 - i];
    if (n > 0) {
        // Zeroed cells matter: they read as null strings and empty variants, so release_elements
        // can run on a partly filled array.
        a->pvData = calloc(static_cast<size_t>(n), size);
        if (!a->pvData) {
            free(block);
            return nullptr;
        }
    }
    try {
        live_arrays().insert(a);
    } catch (const std::bad_alloc&) {
        free(a->pvData);
        free(block);
        return nullptr;
    }
    return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower_bound, uint32_t count) {
    SAFEARRAYBOUND bound = {count, lower_bound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    // Checked before any field is read, so a descriptor that was already destroyed is refused
    // without touching its memory.
    if (!known_array(array)) return E_INVALIDARG;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    // The elements go first, while the bounds and the data pointer are still there to walk them.
    // The registry entry is removed before the memory is released.
    release_elements(array);
    live_arrays().erase(array);
    free(array->pvData);
    free(block_of(array));
    return S_OK;
}

// Locks nest, and SafeArrayDestroy refuses the array until each one has been matched by an unlock.
HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks >= 65535) return E_UNEXPECTED;
    array->cLocks++;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks == 0) return E_UNEXPECTED;
    array->cLocks--;
    return S_OK;
}

// On success the array stays locked until SafeArrayUnaccessData. The data pointer is null for an
// array without elements.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(array);
    if (hr == S_OK) *data = array->pvData;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

uint32_t SafeArrayGetDim(const SAFEARRAY* array) { return array ? array->cDims : 0; }
uint32_t SafeArrayGetElemsize(const SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    // The type in front of the descriptor exists only for arrays made by SafeArrayCreate, so the
    // flag alone is not enough. For others the BSTR and VARIANT flags still tell the type.
    if ((array->fFeatures & FADF_HAVEVARTYPE) && known_array(array)) *vt = block_of(array)->vt;
    else if (array->fFeatures & FADF_BSTR) *vt = VT_BSTR;
    else if (array->fFeatures & FADF_VARIANT) *vt = VT_VARIANT;
    else return E_INVALIDARG;
    return S_OK;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* array, uint32_t dim, int32_t* bound) {
    if (!array || !bound) return E_INVALIDARG;
    // Dimensions count from 1, and dimension 1 is the last entry of rgsabound.
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    *bound = array->rgsabound[array->cDims - dim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* array, uint32_t dim, int32_t* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    // The upper bound is inclusive, so an empty dimension reports one less than its lower bound:
    // lower bound 0 with no elements gives -1. The sum is formed in 64 bits to avoid signed
    // overflow.
    const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
    *bound = static_cast<int32_t>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(const SAFEARRAY* array, const int32_t* indices, void** element) {
    if (!array || !indices || !element || !array->pvData || array->cDims == 0) return E_INVALIDARG;
    // The leftmost dimension varies fastest (column-major, as Visual Basic lays arrays out).
    uint64_t offset = 0;
    for (int k = 0; k < array->cDims; k++) {
        const SAFEARRAYBOUND& b = array->rgsabound[k];
        // Makes the index zero-based in 64 bits, so extreme indices cannot overflow. With lower
        // bound 1 and 5 elements, index 3 becomes 2, while 0 and 6 are refused.
        int64_t i = static_cast<int64_t>(indices[k]) - b.lLbound;
        if (i < 0 || i >= static_cast<int64_t>(b.cElements)) return DISP_E_BADINDEX;
        offset = offset * b.cElements + static_cast<uint64_t>(i);
    }
    *element = static_cast<char*>(array->pvData) + offset * array->cbElements;
    return S_OK;
}

// Stores a copy, so the caller keeps ownership of value. For a string array, value is the BSTR
// itself, not a pointer to one, and null is accepted as an empty cell.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* value) {
    void* cell = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(array, indices, &cell);
    if (hr != S_OK) return hr;
    if (array->fFeatures & FADF_BSTR) {
        BSTR source = static_cast<BSTR>(const_cast<void*>(value));
        BSTR copy = nullptr;
        if (source) {
            // Copied before the old string is freed, so a failed allocation keeps the cell and
            // putting a cell's own string back into it works.
            copy = SysAllocStringByteLen(source, SysStringByteLen(source));
            if (!copy) return E_OUTOFMEMORY;
        }
        SysFreeString(*static_cast<BSTR*>(cell));
        *static_cast<BSTR*>(cell) = copy;
    } else if (array->fFeatures & FADF_VARIANT) {
        if (!value) return E_INVALIDARG;
        return VariantCopy(static_cast<VARIANT*>(cell), static_cast<const VARIANT*>(value));
    } else {
        if (!value) return E_INVALIDARG;
        memcpy(cell, value, array->cbElements);
    }
    return S_OK;
}

// Hands out a copy that the caller must release. For a string array, value points to a BSTR
// variable, unlike in SafeArrayPutElement.
HRESULT SafeArrayGetElement(const SAFEARRAY* array, const int32_t* indices, void* value) {
    void* cell = nullptr;
    if (!value) return E_INVALIDARG;
    HRESULT hr = SafeArrayPtrOfIndex(array, indices, &cell);
    if (hr != S_OK) return hr;
    if (array->fFeatures & FADF_BSTR) {
        BSTR source = *static_cast<BSTR*>(cell);
        BSTR copy = nullptr;
        if (source) {
            copy = SysAllocStringByteLen(source, SysStringByteLen(source));
            if (!copy) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(value) = copy;
    } else if (array->fFeatures & FADF_VARIANT) {
        auto* out = static_cast<VARIANT*>(value);
        // The output is treated as uninitialised memory. Without this, VariantCopy would try to
        // release whatever bytes it held, so a caller has to clear any old content first.
        VariantInit(out);
        return VariantCopy(out, static_cast<const VARIANT*>(cell));
    } else {
        memcpy(value, cell, array->cbElements);
    }
    return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy) return E_INVALIDARG;
    *copy = nullptr;
    // A null array copies to null and counts as success.
    if (!array) return S_OK;
    VARTYPE vt;
    if (SafeArrayGetVartype(array, &vt) != S_OK) {
        // An array of one-byte elements whose type is not known is copied as plain bytes; other
        // untyped arrays are refused.
        if (array->cbElements == 1) vt = VT_UI1;
        else return E_INVALIDARG;
    }
    SAFEARRAYBOUND bounds[64];
    if (array->cDims == 0 || array->cDims > 64) return E_INVALIDARG;
    // Turns the stored order back into the caller's order, because SafeArrayCreate reverses it
    // again.
    for (int i = 0; i < array->cDims; i++) bounds[i] = array->rgsabound[array->cDims - 1 - i];
    SAFEARRAY* out = SafeArrayCreate(vt, array->cDims, bounds);
    if (!out) return E_OUTOFMEMORY;
    uint64_t n = total_elements(array);
    if (n && array->pvData) {
        if (array->fFeatures & FADF_BSTR) {
            auto* from = static_cast<BSTR*>(array->pvData);
            auto* to = static_cast<BSTR*>(out->pvData);
            for (uint64_t i = 0; i < n; i++) {
                if (!from[i]) continue;
                to[i] = SysAllocStringByteLen(from[i], SysStringByteLen(from[i]));
                if (!to[i]) {
                    // The cells not reached yet are still zero, so destroying the half-filled copy
                    // frees exactly the strings made so far.
                    SafeArrayDestroy(out);
                    return E_OUTOFMEMORY;
                }
            }
        } else if (array->fFeatures & FADF_VARIANT) {
            auto* from = static_cast<VARIANT*>(array->pvData);
            auto* to = static_cast<VARIANT*>(out->pvData);
            for (uint64_t i = 0; i < n; i++) {
                HRESULT hr = VariantCopy(&to[i], &from[i]);
                if (hr != S_OK) {
                    SafeArrayDestroy(out);
                    return hr;
                }
            }
        } else {
            memcpy(out->pvData, array->pvData, static_cast<size_t>(n) * out->cbElements);
        }
    }
    *copy = out;
    return S_OK;
}

// Returns a borrowed pointer, following one extra level for by-reference variants; the array still
// belongs to the variant or to the variable it refers to.
SAFEARRAY* variant_array(const VARIANT* v) {
    if (!v || !(v->vt & VT_ARRAY)) return nullptr;
    if (v->vt & VT_BYREF) return v->pparray ? *v->pparray : nullptr;
    return v->parray;
}

}  // namespace hubrix
