// Splitting texts into string arrays and back, name=value arguments, filtering, and sorting of
// string and number arrays in place. Result arrays are one-dimensional arrays of BSTR whose
// unstored (empty) elements stay NULL, which a Visual Basic caller reads as the empty string.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hubrix/hubrix145.h"
#include "hubrix/marshal.h"
#include "hubrix/ole.h"
#include "hubrix/splitting.h"
#include "lib/strings.h"

namespace hubrix {

namespace {

// Breaks C text into pieces, stores the pieces as BSTR elements of one-dimensional arrays, and
// reads such arrays back to join, search, filter or sort them. The splitters gather a std::vector
// of strings first, and pieces_result or TokeniseStr turns that into the array. The readers go the
// other way: string_elements yields plain strings for Join and Filter, and find_arg looks up
// name=value elements. The sorts reorder the caller's own array, and the Variant versions then
// copy it to the result. The case-insensitive tokenizer keeps its place in one shared cursor, so
// one text must be finished before the next is begun.
bool empty(const char* s) { return !s || !*s; }
int lower(int c) { return tolower_ascii(static_cast<unsigned char>(c)); }

// Points into the buffer being cut, so that buffer must outlive the whole run of calls. NULL means
// that no field is left.
char* g_cursor = nullptr;  // where the case-insensitive tokenizer resumes

}  // namespace

// Each call ends the current field by writing a zero over the next delimiter and returns where the
// field began. "a,,b" cut at "," gives "a", "" and "b"; an empty text gives no field at all.
char* ci_strtok(char* text, const char* set) {
    if (text) g_cursor = *text ? text : nullptr;
    // Without a delimiter set the cursor stays where it is, so a later call with a set can still
    // resume.
    if (!g_cursor || !set) return nullptr;
    char* start = g_cursor;
    for (char* p = start; *p; p++)
        for (const char* d = set; *d; d++)
            if (lower(*p) == lower(*d)) {
                *p = 0;
                // After a delimiter at the very end this points at the terminator, so the next
                // call returns one last empty field: "a," gives "a" and "".
                g_cursor = p + 1;
                return start;
            }
    // No delimiter is left, so the rest of the text is the last field and the next call returns
    // NULL.
    g_cursor = nullptr;
    return start;
}

namespace {

// Works on a copy because both tokenizers write zeros into their input. Keeping empty fields also
// means matching delimiters without regard to case; the strtok_r path matches them exactly and
// merges runs, so "a,,b" gives three pieces one way and two the other.
std::vector<std::string> tokens(const char* text, const char* set, bool keep_empty) {
    std::vector<std::string> out;
    std::string copy = text;
    if (keep_empty) {
        for (char* t = ci_strtok(copy.data(), set); t; t = ci_strtok(nullptr, set)) out.push_back(t);
    } else {
        char* save = nullptr;
        for (char* t = strtok_r(copy.data(), set, &save); t; t = strtok_r(nullptr, set, &save)) out.push_back(t);
    }
    return out;
}

// A negative lower bound is raised to 0, and at least one element is made, so a split that found
// nothing yields an array with a single NULL element.
SAFEARRAY* string_array(size_t count, int32_t lower_bound) {
    return SafeArrayCreateVector(VT_BSTR, std::max(lower_bound, 0), static_cast<uint32_t>(std::max<size_t>(count, 1)));
}

VARIANT* empty_variant(VARIANT* result) {
    if (result) VariantInit(result);
    return result;
}

// Hands the array over to result, which owns it from here on. VariantInit frees nothing, so
// whatever result held before must already have been released.
VARIANT* array_result(VARIANT* result, SAFEARRAY* a) {
    VariantInit(result);
    if (!a) return result;
    result->vt = VT_ARRAY | VT_BSTR;
    result->parray = a;
    return result;
}

// Piece i goes to the array's lower bound plus i. The bound is read back from the array because
// string_array may have raised it: two pieces with a lower bound of -5 land at 0 and 1.
VARIANT* pieces_result(VARIANT* result, const std::vector<std::string>& pieces, int32_t lower_bound) {
    SAFEARRAY* a = string_array(pieces.size(), lower_bound);
    if (!a) return empty_variant(result);
    for (size_t i = 0; i < pieces.size(); i++)
        put_string_element(a, sa_lower(a) + static_cast<int32_t>(i), pieces[i].c_str());
    return array_result(result, a);
}

// The text of a BSTR: wide ones converted, byte ones as they stand.
std::string text_of(const BSTR b) {
    if (!b) return std::string();
    if (is_wide_bstr(b)) return utf16_to_utf8(reinterpret_cast<const char16_t*>(b), SysStringLen(b));
    return std::string(b, SysStringByteLen(b));
}

// The text of an element of a string array: wide always. Guessing by the second byte would read
// a piece that starts beyond Latin-1 ("\u65e5...", as the splitters store it) as bytes.
std::string element_text(const BSTR b) {
    if (!b) return std::string();
    return utf16_to_utf8(reinterpret_cast<const char16_t*>(b), SysStringLen(b));
}

// The string elements of a one-dimensional array Variant: a Variant array's BSTR elements
// (references followed) or a BSTR array's non-NULL elements. False when it is no such array.
bool string_elements(const VARIANT* v, std::vector<std::string>* out, SAFEARRAY** array) {
    SAFEARRAY* a = variant_array(v);
    // The caller's array pointer is set only after this check, so it stays as it was when there is
    // no usable array.
    if (!a || a->cDims != 1 || !a->pvData) return false;
    *array = a;
    uint32_t n = sa_count(a);
    // The array's own feature flags decide how its cells are read, not the type word of the
    // Variant around it.
    if (a->fFeatures & FADF_VARIANT) {
        auto* cells = static_cast<VARIANT*>(a->pvData);
        for (uint32_t i = 0; i < n; i++) {
            const VARIANT* e = &cells[i];
            // Elements that are not strings are passed over, so positions in out need not match
            // positions in the array.
            if ((e->vt & VT_TYPEMASK) != VT_BSTR || (e->vt & VT_ARRAY)) continue;
            // A reference that points nowhere counts as the empty string. In a Variant array such
            // an element still adds an item to out, whereas a NULL cell of a BSTR array adds none.
            BSTR b = e->vt & VT_BYREF ? (e->pbstrVal ? *e->pbstrVal : nullptr) : e->bstrVal;
            out->push_back(element_text(b));
        }
        return true;
    }
    if (a->fFeatures & FADF_BSTR) {
        auto* cells = static_cast<BSTR*>(a->pvData);
        for (uint32_t i = 0; i < n; i++)
            if (cells[i]) out->push_back(element_text(cells[i]));
        return true;
    }
    return false;
}

bool contains(const std::string& text, const char* find, bool nocase) {
    // An empty find is contained in every text, since find then reports position 0.
    if (!nocase) return text.find(find) != std::string::npos;
    std::string a = text, b = find;
    for (char& c : a) c = static_cast<char>(lower(c));
    for (char& c : b) c = static_cast<char>(lower(c));
    return a.find(b) != std::string::npos;
}

// The element matching name=...: its key must be the whole name.
bool find_arg(SAFEARRAY** array, const char* name, bool nocase, bool need_bstr_flag, std::string* value) {
    if (empty(name) || !array || !*array) return false;
    SAFEARRAY* a = *array;
    if (need_bstr_flag && !(a->fFeatures & FADF_BSTR)) return false;
    // The cells are read as pointers below, so the element size has to be that of a BSTR even
    // where the feature flag was not asked for.
    if (a->cDims != 1 || !a->pvData || sa_lower(a) < 0 || sa_count(a) == 0 || a->cbElements != sizeof(BSTR)) return false;
    size_t n = strlen(name);
    auto* cells = static_cast<BSTR*>(a->pvData);
    for (uint32_t i = 0; i < sa_count(a); i++) {
        std::string e = text_of(cells[i]);
        size_t eq = e.find('=');
        // The first "=" must stand exactly where the name ends. "name=joe" has it at 4, which fits
        // "name" but not "nam", so a shorter name cannot match by its beginning alone.
        if (eq == std::string::npos || eq == 0 || eq != n) continue;
        bool same = nocase ? strncasecmp(e.c_str(), name, n) == 0 : strncmp(e.c_str(), name, n) == 0;
        // The first match wins, and the value is all that follows the first "=": "a=b=c" gives
        // "b=c" for the name "a".
        if (same) {
            *value = e.substr(eq + 1);
            return true;
        }
    }
    return false;
}

}  // namespace

// A set mode keeps empty pieces. Without delimiters a space is used. Empty text gives an Empty
// Variant, but text made only of delimiters, with mode off, gives an array of one NULL element.
VARIANT* Tokenise(VARIANT* result, const char* text, const char* delimiters, int32_t lower_bound, int32_t mode) {
    if (!result) return nullptr;
    if (empty(text)) return empty_variant(result);
    return pieces_result(result, tokens(text, empty(delimiters) ? " " : delimiters, flag_set(mode)), lower_bound);
}

// Like Tokenise, but returns the bare array, which the caller must destroy; empty text gives NULL.
SAFEARRAY* TokeniseStr(const char* text, const char* delimiters, int32_t lower_bound, int32_t mode) {
    if (empty(text)) return nullptr;
    std::vector<std::string> pieces = tokens(text, empty(delimiters) ? " " : delimiters, flag_set(mode));
    SAFEARRAY* a = string_array(pieces.size(), lower_bound);
    if (!a) return nullptr;
    int32_t index = sa_lower(a);
    for (const std::string& p : pieces) {
        BSTR b = bstr_of(p.c_str());
        // The index moves on only after a successful store, so a piece that yields no BSTR takes
        // no slot: later pieces move up and the spare slots at the end stay NULL.
        // SafeArrayPutElement stores its own copy, so the local string is freed either way.
        if (b && SafeArrayPutElement(a, &index, b) == S_OK) index++;
        SysFreeString(b);
    }
    return a;
}

namespace {
int32_t args_into(const char* text, SAFEARRAY** target, int32_t lower_bound, const char* set) {
    // Returning here leaves an earlier array in target as it was.
    if (empty(text) || !target) return 0;
    // The old array goes before the new one is made, so target must hold either NULL or an array
    // that it owns.
    SafeArrayDestroy(*target);
    *target = TokeniseStr(text, set, lower_bound, 0);
    // Counts elements, not pieces found: for GetArgs the text " , " holds no piece but still
    // reports 1, the single NULL element.
    return *target ? static_cast<int32_t>(sa_count(*target)) : 0;
}
}  // namespace

int32_t GetArgs(const char* text, SAFEARRAY** string_array, int32_t lower_bound) {
    return args_into(text, string_array, lower_bound, " ,");
}

// "page?x=1&y=2" becomes "page", "x=1" and "y=2" and returns 3. ArgFound and ArgVal can then look
// up x and y; "page" has no "=" and is passed over. The pieces are stored as they stand, with no
// decoding.
int32_t GetCGIArgs(const char* text, SAFEARRAY** string_array, int32_t lower_bound) {
    return args_into(text, string_array, lower_bound, "?&");
}

VARIANT* StrSplit(VARIANT* result, const char* text, const char* separator, int32_t lower_bound, int32_t ignore_case) {
    if (!result) return nullptr;
    if (empty(text)) return empty_variant(result);
    // NULL means no splitting at all, an empty separator means a space, and anything else is
    // matched as one whole string, not as a set of characters.
    std::string sep = !separator ? "" : *separator ? separator : " ";
    std::string s = text;
    std::vector<std::string> pieces;
    if (sep.empty()) {
        pieces.push_back(s);
    } else {
        // The search runs on these copies while the pieces are cut from s, so they keep their own
        // case. Lowering changes bytes one for one, which keeps the offsets equal in both.
        std::string hay = s, needle = sep;
        if (flag_set(ignore_case)) {
            for (char& c : hay) c = static_cast<char>(lower(c));
            for (char& c : needle) c = static_cast<char>(lower(c));
        }
        size_t start = 0, at;
        // Neighbouring separators give empty pieces. "a--b" split at "-" is cut at 1 and again at
        // 2, giving "a", "" and then the rest, "b".
        while ((at = hay.find(needle, start)) != std::string::npos) {
            pieces.push_back(s.substr(start, at - start));
            start = at + needle.size();
        }
        // The rest is added even when empty, so a text ending in the separator has an empty last
        // piece.
        pieces.push_back(s.substr(start));
    }
    return pieces_result(result, pieces, lower_bound);
}

VARIANT* StrSplitCDecl(VARIANT* result, const char* text, const char* separator, int32_t lower_bound, int32_t ignore_case) {
    StrSplit(result, text, separator, lower_bound, ignore_case);
    if (result) PrintR(result, -1, -1, 1);
    return result;
}

VARIANT* CSVSplit(VARIANT* result, const char* text, int32_t lower_bound, int32_t separator_character) {
    if (!result) return nullptr;
    // Only the low byte counts, and 0 selects the comma.
    char sep[2] = {static_cast<char>(separator_character & 0xFF), 0};
    if (!sep[0]) sep[0] = ',';
    if (empty(text)) return empty_variant(result);
    // Runs of separators are merged here, so "a,,b" gives two fields.
    std::vector<std::string> fields = tokens(text, sep, false);
    if (fields.empty()) return empty_variant(result);
    for (std::string& f : fields) {
        // Blanks are trimmed before the quotes, so blanks outside the quotes go and those inside
        // stay. A field of blanks alone becomes empty but keeps its place.
        size_t a = f.find_first_not_of(" \t"), b = f.find_last_not_of(" \t");
        f = a == std::string::npos ? "" : f.substr(a, b - a + 1);
        if (!f.empty() && f[0] == '"') f.erase(0, 1);
        // The second check for emptiness matters for a field that is a single quote: the line
        // above has already emptied it.
        if (!f.empty() && f.back() == '"') f.pop_back();
    }
    return pieces_result(result, fields, lower_bound);
}

VARIANT* WordList(VARIANT* result, const char* text, int32_t lower_bound) {
    if (!result) return nullptr;
    // Also covers NULL text, which the loop below could not read. WordCount applies the same word
    // rule as word_char here, so the two must change together.
    if (WordCount(text) == 0) return empty_variant(result);
    // A "-" belongs to a word only when a letter or digit follows directly: "well-known" is one
    // word, "a - b" is two, and "end-" gives "end".
    auto word_char = [](const char* p) {
        unsigned char c = static_cast<unsigned char>(*p);
        return isalnum(c) || (c == '-' && isalnum(static_cast<unsigned char>(p[1])));
    };
    std::vector<std::string> words;
    for (const char* p = text; *p;) {
        if (!word_char(p)) {
            p++;
            continue;
        }
        const char* start = p;
        while (*p && word_char(p)) p++;
        words.emplace_back(start, static_cast<size_t>(p - start));
    }
    return pieces_result(result, words, lower_bound);
}

// Insists on an array flagged as BSTR and throws the value away; "a=" counts as found. The last
// argument is ignored.
int16_t ArgFound(SAFEARRAY** string_array, const char* name, int32_t ignore_case, int32_t) {
    std::string value;
    return vb_bool(find_arg(string_array, name, flag_set(ignore_case), true, &value));
}

// NULL stands for a name not found, which Visual Basic reads as an empty string, so ArgFound is
// the way to tell a missing name from an empty value.
BSTR ArgVal(SAFEARRAY** string_array, const char* name, int32_t ignore_case, int32_t) {
    std::string value;
    if (!find_arg(string_array, name, flag_set(ignore_case), false, &value)) return nullptr;
    return bstr_of(value.c_str());
}

BSTR Join(VARIANT* array_variant, const char* separator, int32_t skip_empty) {
    if (!array_variant || array_variant->vt == VT_EMPTY) return nullptr;
    if (!(array_variant->vt & VT_ARRAY)) return nullptr;  // the empty text
    std::vector<std::string> items;
    SAFEARRAY* a = nullptr;
    if (!string_elements(array_variant, &items, &a)) return nullptr;
    // NULL means a space here, while an empty separator joins the items with nothing between them.
    std::string sep = !separator ? " " : separator, out;
    for (size_t i = 0; i < items.size(); i++) {
        // A skipped item adds neither text nor separator: "a", "" and "c" joined by "," give "a,c"
        // with skipping and "a,,c" without.
        if (items[i].empty() && flag_set(skip_empty)) continue;
        if (i > 0) out += sep;
        out += items[i];
    }
    return bstr_of(out.data(), out.size());
}

VARIANT* Filter(VARIANT* result, VARIANT* array_variant, const char* match_text, int32_t include, int32_t ignore_case,
                int32_t lower_bound) {
    if (!result) return nullptr;
    // This wipes result before the input is read, so result and array_variant must be different
    // Variants.
    VariantInit(result);
    bool keep_matches = flag_set(include);
    // Every string contains the empty text, so excluding matches of it would leave nothing; the
    // answer is Empty at once.
    if (!array_variant || array_variant->vt == VT_EMPTY || (!keep_matches && empty(match_text))) return result;
    if (!(array_variant->vt & VT_ARRAY)) {
        result->vt = VT_ARRAY | VT_BSTR;  // holding no array
        return result;
    }
    std::vector<std::string> items, kept;
    SAFEARRAY* source = nullptr;
    if (!string_elements(array_variant, &items, &source)) return result;
    const char* find = match_text ? match_text : "";
    for (const std::string& s : items)
        if (contains(s, find, flag_set(ignore_case)) == keep_matches) kept.push_back(s);
    if (kept.empty()) return result;
    // A lower bound of -1 takes over that of the source array. Either value still passes through
    // string_array, which raises negative ones to 0.
    return pieces_result(result, kept, lower_bound == -1 ? sa_lower(source) : lower_bound);
}

namespace {

int compare_texts(const BSTR x, const BSTR y, bool nocase) {
    // Gives 1 when only x is there, -1 when only y is, and 0 for two NULLs.
    if (!x || !y) return (x != nullptr) - (y != nullptr);  // NULL sorts first
    // Both sides are brought to one text form first, so a wide and a byte string can be compared.
    // The order is by byte value: "Z" (90) comes before "a" (97) unless case is ignored.
    std::string a = text_of(x), b = text_of(y);
    if (nocase) {
        for (char& c : a) c = static_cast<char>(lower(c));
        for (char& c : b) c = static_cast<char>(lower(c));
    }
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
}

// Only the pointers move; no string is copied or freed. Equal texts keep their order in both
// directions, because the comparison is turned round rather than the finished result.
void sort_bstrs(BSTR* cells, size_t n, bool descending, bool nocase) {
    std::stable_sort(cells, cells + n, [&](BSTR a, BSTR b) {
        int c = compare_texts(a, b, nocase);
        return descending ? c > 0 : c < 0;
    });
}

}  // namespace

int16_t QSortStr(SAFEARRAY** string_array, int32_t descending, int32_t ignore_case, int32_t) {
    if (!string_array || !*string_array) return VB_FALSE;
    SAFEARRAY* a = *string_array;
    // The lock comes last in the chain, so no failed check can leave the array locked.
    if (!(a->fFeatures & FADF_BSTR) || sa_count(a) == 0 || !a->pvData || SafeArrayLock(a) != S_OK) return VB_FALSE;
    sort_bstrs(static_cast<BSTR*>(a->pvData), sa_count(a), flag_set(descending), flag_set(ignore_case));
    SafeArrayUnlock(a);
    return VB_TRUE;
}

VARIANT* QSort(VARIANT* result, VARIANT* array_variant, int32_t descending, int32_t ignore_case) {
    if (!result) return nullptr;
    VariantInit(result);
    if (!array_variant || (array_variant->vt & ~VT_BYREF) != (VT_ARRAY | VT_BSTR)) return result;
    SAFEARRAY* a = variant_array(array_variant);
    if (!a) return result;
    // The Variant says "array of strings", but the cells may still be Variants; the array's flags
    // tell which.
    if (a->fFeatures & FADF_BSTR) {
        if (QSortStr(&a, descending, ignore_case, 0) != VB_TRUE) return result;
    } else if (a->fFeatures & FADF_VARIANT) {
        if (!a->pvData || sa_count(a) == 0 || SafeArrayLock(a) != S_OK) return result;
        auto* cells = static_cast<VARIANT*>(a->pvData);
        // These pointers are borrowed from the cells and must not be freed through this vector.
        std::vector<BSTR> strings;
        for (uint32_t i = 0; i < sa_count(a); i++) {
            VARTYPE base = cells[i].vt & VT_TYPEMASK;
            // Empty and Null become NULL pointers, which sort first, or last when descending.
            if (base == VT_EMPTY || base == VT_NULL) {
                strings.push_back(nullptr);
                continue;
            }
            // Nothing has been changed yet, so a cell of another type leaves the array as it was.
            if (base != VT_BSTR || (cells[i].vt & VT_ARRAY)) {
                SafeArrayUnlock(a);
                return result;
            }
            strings.push_back(cells[i].vt & VT_BYREF ? (cells[i].pbstrVal ? *cells[i].pbstrVal : nullptr) : cells[i].bstrVal);
        }
        sort_bstrs(strings.data(), strings.size(), flag_set(descending), flag_set(ignore_case));
        // Each element takes its own copy; what the elements held before is freed once.
        std::vector<BSTR> copies;
        // All copies are made before the first cell is cleared: clearing a cell frees a string
        // that may be due in a later one.
        for (BSTR s : strings) copies.push_back(s ? SysAllocStringByteLen(s, SysStringByteLen(s)) : nullptr);
        for (uint32_t i = 0; i < sa_count(a); i++) {
            VariantClear(&cells[i]);
            // A cell without a copy stays Empty after the clearing, so a Null comes back as Empty.
            if (copies[i]) {
                cells[i].vt = VT_BSTR;
                cells[i].bstrVal = copies[i];
            }
        }
        SafeArrayUnlock(a);
    } else {
        return result;
    }
    // The caller's array is itself sorted by now. On the failing paths result stays Empty, which
    // is how a caller can tell.
    VariantCopy(result, array_variant);
    return result;
}

VARIANT* QSortVal(VARIANT* result, VARIANT* array_variant, int32_t descending) {
    if (!result) return nullptr;
    VariantInit(result);
    if (!array_variant || !(array_variant->vt & VT_ARRAY)) return result;
    SAFEARRAY* a = variant_array(array_variant);
    if (!a || !a->pvData || sa_count(a) == 0) return result;
    bool down = flag_set(descending);
    // The element type comes from the Variant's type word, and it picks the C type through which
    // the cells are sorted.
    VARTYPE base = array_variant->vt & VT_TYPEMASK;
    auto sort_as = [&](auto* cells, size_t n) {
        std::stable_sort(cells, cells + n, [&](auto x, auto y) { return down ? x > y : x < y; });
    };
    // From here on each path must reach the unlock below, so failures set ok instead of returning.
    if (SafeArrayLock(a) != S_OK) return result;
    bool ok = true;
    uint32_t n = sa_count(a);
    switch (base) {
        case VT_I2: sort_as(static_cast<int16_t*>(a->pvData), n); break;
        case VT_I4: sort_as(static_cast<int32_t*>(a->pvData), n); break;
        case VT_R4: sort_as(static_cast<float*>(a->pvData), n); break;
        // A date is stored as a double, so both sort alike.
        case VT_R8:
        case VT_DATE: sort_as(static_cast<double*>(a->pvData), n); break;
        case VT_VARIANT: {
            auto* cells = static_cast<VARIANT*>(a->pvData);
            VARTYPE type = 0;
            // A double holds each 16-bit and 32-bit integer and each float exactly, so the values
            // come back unchanged after sorting.
            std::vector<double> values;
            for (uint32_t i = 0; i < n && ok; i++) {
                VARTYPE t = cells[i].vt & VT_TYPEMASK;
                if (t == VT_EMPTY || t == VT_NULL) continue;
                if (cells[i].vt & VT_ARRAY) ok = false;
                // The first cell that is neither Empty nor Null sets the type, and the others must
                // share it.
                if (!type) type = t;
                if (t != type) ok = false;
                const void* p = cells[i].vt & VT_BYREF ? cells[i].byref : &cells[i].llVal;
                if (!p) ok = false;
                else if (t == VT_I2) values.push_back(*static_cast<const int16_t*>(p));
                else if (t == VT_I4) values.push_back(*static_cast<const int32_t*>(p));
                else if (t == VT_R4) values.push_back(*static_cast<const float*>(p));
                else if (t == VT_R8 || t == VT_DATE) values.push_back(*static_cast<const double*>(p));
                else ok = false;
            }
            // Cells are written only after this point, so mixed or unsupported types leave the
            // array untouched. An array of nothing but Empty and Null cells counts as a failure
            // too.
            if (!ok || !type) {
                ok = false;
                break;
            }
            sort_as(values.data(), values.size());
            // The sorted values fill the first elements; the empty ones move to the end.
            for (uint32_t i = 0; i < n; i++) {
                // Clearing also drops a reference, so the cell then holds a plain value and the
                // variable it pointed to keeps its own. {3, Empty, 1} becomes {1, 3, Empty}; the
                // empties go last when descending as well.
                VariantClear(&cells[i]);
                if (i >= values.size()) continue;
                double v = values[i];
                cells[i].vt = type;
                if (type == VT_I2) cells[i].iVal = static_cast<int16_t>(v);
                else if (type == VT_I4) cells[i].lVal = static_cast<int32_t>(v);
                else if (type == VT_R4) cells[i].fltVal = static_cast<float>(v);
                else cells[i].dblVal = v;
            }
            break;
        }
        default: ok = false;
    }
    SafeArrayUnlock(a);
    if (ok) VariantCopy(result, array_variant);
    return result;
}

}  // namespace hubrix
