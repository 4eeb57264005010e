// PrintR: a readable dump of any Variant to the console (type, value, and every element of an
// array, nested arrays indented); PrintStringArray does the same for a bare string array.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/numbers.h"

namespace hubrix {

namespace {

// Builds console text from tagged values whose type is known only at run time. PrintR writes a
// header, then prints a scalar on one line or passes an array to dump_elements. That function
// locks the array and gives each slot to variant_element or plain_element, depending on the
// array's feature flags. variant_element calls back into dump_elements, one level deeper, when a
// slot holds an array itself. The small formatters return strings, and line() cuts what it writes
// to 256 bytes. The arrays and strings passed in stay the caller's; the one BSTR freed here is the
// temporary date text.
std::string type_name(VARTYPE vt) {
    std::string s = "(";
    // The flags come first and the base type last: 0x6008 gives "(VT_BYREF|VT_ARRAY|VT_BSTR)".
    if (vt & VT_BYREF) s += "VT_BYREF|";
    if (vt & VT_ARRAY) s += "VT_ARRAY|";
    switch (vt & VT_TYPEMASK) {
        case 0: s += "VT_EMPTY"; break;
        case 1: s += "VT_NULL"; break;
        case 2: s += "VT_I2"; break;
        case 3: s += "VT_I4"; break;
        case 4: s += "VT_R4"; break;
        case 5: s += "VT_R8"; break;
        case 6: s += "VT_CY"; break;
        case 7: s += "VT_DATE"; break;
        case 8: s += "VT_BSTR"; break;
        case 10: s += "VT_ERROR"; break;
        case 11: s += "VT_BOOL"; break;
        case 12: s += "VT_VARIANT"; break;
        case 13: s += "VT_UNKNOWN"; break;
        case 14: s += "VT_DECIMAL"; break;
        case 17: s += "VT_UI1"; break;
        case 27: s += "VT_SAFEARRAY"; break;
        case 30: s += "VT_LPSTR"; break;
        case 31: s += "VT_LPWSTR"; break;
        default: {
            char b[16];
            // Prints the whole tag, flags included, so 0x4010 ends as "(VT_BYREF|VT_0x4010)".
            snprintf(b, sizeof b, "VT_0x%4.4x", vt);
            s += b;
        }
    }
    return s + ")";
}

// Copies the text out, so the result outlives b. The length comes from the BSTR and not from a
// terminator, which keeps zero bytes inside the string. NULL gives the same empty result as an
// empty string; callers that must tell them apart test b first.
std::string text_of(const BSTR b) {
    if (!b) return std::string();
    if (is_wide_bstr(b)) return utf16_to_utf8(reinterpret_cast<const char16_t*>(b), SysStringLen(b));
    return std::string(b, SysStringByteLen(b));
}

// Ten-thousandths as an exact decimal with its fraction.
std::string currency(int64_t raw) {
    // Negating as unsigned also works for the lowest int64_t, which has no positive counterpart in
    // the signed type.
    uint64_t a = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    char b[40];
    // The sign is written separately because the whole part can be zero: -5000 gives "-0.5000".
    // The four-digit padding keeps leading zeros, so 10005 gives "1.0005" and not "1.5".
    snprintf(b, sizeof b, "%s%" PRIu64 ".%04u", raw < 0 ? "-" : "", a / 10000, static_cast<unsigned>(a % 10000));
    return b;
}

std::string number(const char* format, double v) {
    // The largest double has 309 digits before the point; with sign, point and six decimals "%f"
    // needs 317 characters, so 400 is enough.
    char b[400];
    format_double(b, sizeof b, format, v);
    return b;
}

// PHPDateANSI hands over a BSTR that must be freed here once its text is copied. Callers take an
// empty result to mean the date could not be converted and print the raw number instead.
std::string date_text(double d) {
    BSTR b = PHPDateANSI(d, "r");
    std::string s = text_of(b);
    SysFreeString(b);
    return s;
}

std::string date_element(int32_t i, double d) {
    char head[40];
    snprintf(head, sizeof head, "\t[%i] Date    => ", i);
    std::string t = date_text(d);
    return head + (t.empty() ? number("%f", d) + "\t(Invalid Unix date)" : t);
}

// Element lines of Singles, Doubles, Currency and Dates.
std::string real_element(VARTYPE type, int32_t i, const void* p) {
    char head[40];
    static const char* const names[] = {"Single  => ", "Double  => ", "Currency=> "};
    // Dates must leave before the table lookup below: names has three entries, for types 4 to 6,
    // and VT_DATE (7) would index past its end.
    if (type == VT_DATE) return date_element(i, *static_cast<const double*>(p));
    snprintf(head, sizeof head, "\t[%i] %s", i, names[type - VT_R4]);
    if (type == VT_CY) return head + currency(*static_cast<const int64_t*>(p));
    return head + number("%.4f", type == VT_R4 ? *static_cast<const float*>(p) : *static_cast<const double*>(p));
}

void indent(int level) {
    for (int i = 0; i < level; i++) Writes("\t");
}

// The cut counts bytes, not characters. Code that must show a string of any length calls WriteLn
// directly instead.
void line(const std::string& s) { WriteLn(s.substr(0, 256).c_str()); }

// The result holds at most 256 characters; vsnprintf drops the rest. String contents are therefore
// appended to the result with + and not passed as an argument. The format attribute lets the
// compiler check the arguments against the format.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    char b[257];
    va_list ap;
    va_start(ap, format);
    vsnprintf(b, sizeof b, format, ap);
    va_end(ap);
    return b;
}

// Declared ahead because variant_element and dump_elements call each other.
void dump_elements(SAFEARRAY* a, VARTYPE type, int level);

void variant_element(const VARIANT* e, int32_t i, int level) {
    VARTYPE vt = e->vt, base = vt & VT_TYPEMASK;
    // Tested before the switch because, with VT_ARRAY set, the base type describes the nested
    // array's elements and not this slot.
    if (vt & VT_ARRAY) {
        indent(level);
        // No line end here: for a nested array dump_elements completes the line with the count, as
        // in "[0] Array ByVal [VT_0x2003] (3)".
        WriteF(vt & VT_BYREF ? "\t[%i] Array ByRef [VT_0x%4.4x] " : "\t[%i] Array ByVal [VT_0x%4.4x] ", i, vt);
        dump_elements(variant_array(e), base, level + 1);
        return;
    }
    // The by-value members share one address in the union, so &llVal serves for every base type
    // read through p.
    const void* p = vt & VT_BYREF ? e->byref : &e->llVal;
    // Empty and Null have no value to read, so they may go on with a NULL p. For the other types a
    // NULL reference would be dereferenced below; such an element prints no line.
    if (!p && base > 1) return;
    std::string s;
    switch (base) {
        case 0: s = fmt("\t[%i] Empty   [VT_0x%4.4x]", i, vt); break;
        case 1: s = fmt("\t[%i] Null    [VT_0x%4.4x]", i, vt); break;
        case 2: s = fmt("\t[%i] Integer => %i", i, *static_cast<const int16_t*>(p)); break;
        case 3: s = fmt("\t[%i] Long    => %i", i, *static_cast<const int32_t*>(p)); break;
        case 4: case 5: case 6: case 7: s = real_element(base, i, p); break;
        case 8: {
            BSTR b = *static_cast<const BSTR*>(p);
            // A NULL string is skipped without a line here, while plain_element prints "(Null)"
            // for one.
            if (!b) return;
            s = fmt("\t[%li] String (%s) [0x%4.4x] => \"", static_cast<long>(i), vt & VT_BYREF ? "ByRef" : "ByVal", vt) + text_of(b) + "\"";
            break;
        }
        case 11: s = fmt("\t[%i] Boolean => %s", i, *static_cast<const int16_t*>(p) ? "True" : "False"); break;
        case 16:
            // A by-reference VT_I1 is read as a zero-terminated C string, not as a single
            // character. The first 50 bytes are shown, with "..." after the closing quote when
            // there are more.
            if (vt & VT_BYREF) {
                std::string t = static_cast<const char*>(e->byref);
                s = fmt("\t[%i] LPSTR  => \"", i) + t.substr(0, 50) + "\"" + (t.size() > 50 ? "..." : "");
            } else {
                s = fmt("\t[%i] Char    => %i (0x%2.2x)", i, e->cVal, static_cast<uint8_t>(e->cVal));
            }
            break;
        case 17: {
            uint8_t b = *static_cast<const uint8_t*>(p);
            // Codes below '!' show as a blank, so a tab or line feed can't break the layout. Byte
            // 65 gives " 65 (0x41) [A]". Precision 0 prints no digits for zero, so byte 0 shows
            // three blanks before "(0x00)".
            s = fmt("\t[%i] Byte    => %3.0u (0x%2.2x) [%c]", i, b, b, b < '!' ? ' ' : b);
            break;
        }
        default: s = fmt("\t[%i] Unhandled Variant Type => VT_%4.4i (VT_0x%4.4x Addr=%p)", i, base, vt, static_cast<const void*>(e));
    }
    indent(level);
    line(s);
}

// A slot of a typed array carries no tag, so the type comes from the VARIANT that holds the array.
// The caller has already written the indentation; flags serve only the message for an unknown
// type.
void plain_element(const void* p, VARTYPE type, int32_t i, uint16_t flags) {
    std::string s;
    switch (type) {
        case 2: s = fmt("\t[%i] Integer => %i", i, *static_cast<const int16_t*>(p)); break;
        case 3: s = fmt("\t[%i] Long    => %li", i, static_cast<long>(*static_cast<const int32_t*>(p))); break;
        case 4: case 5: case 6: case 7: s = real_element(type, i, p); break;
        case 8: {
            BSTR b = *static_cast<const BSTR*>(p);
            // Without quotes, "(Null)" stays distinct from an empty string, which prints as "".
            s = b ? fmt("\t[%i] String => \"", i) + text_of(b) + "\"" : fmt("\t[%i] String => (Null)", i);
            break;
        }
        case 11: s = fmt("\t[%i] Boolean => %s", i, *static_cast<const int16_t*>(p) ? "True" : "False"); break;
        case 16: s = fmt("\t[%i] Char    => %i", i, *static_cast<const int8_t*>(p)); break;
        case 17: {
            uint8_t b = *static_cast<const uint8_t*>(p);
            s = fmt("\t[%i] Byte    => %3.0u (0x%2.2x) [%c]", i, b, b, b < '!' ? ' ' : b);
            break;
        }
        default: s = fmt("\t[%i] Unknown Element Type => ?? (0x%2.2x, flags=%4.4x)", i, type, flags);
    }
    line(s);
}

void dump_elements(SAFEARRAY* a, VARTYPE type, int level) {
    if (!a) {
        indent(level);
        WriteLn("Array is empty");
        return;
    }
    // The lock holds the data in place during the walk. No return lies between it and the unlock
    // at the end; an early exit added there would have to unlock first.
    if (SafeArrayLock(a) != S_OK) {
        indent(level);
        WriteF("%sCan't lock array (cLocks=%x, FADF_0x%x)\r\n", "PrintR Error: ", a->cLocks, a->fFeatures);
        if (a->fFeatures & 0xF66E) {
            indent(level);
            WriteLn("* Possibly corrupt VARIANT data passed *");
        }
        return;
    }
    uint32_t n = sa_count(a);
    int32_t lower = sa_lower(a);
    // At level 0 PrintR has already printed a label with the count, such as "Long(3)".
    if (level > 0) line(fmt("(%i)", static_cast<int>(n)));
    indent(level);
    WriteLn("(");
    const char* data = static_cast<const char*>(a->pvData);
    // An array without data prints just its parentheses.
    for (uint32_t k = 0; k < n && data; k++) {
        // Shows the caller's own index: with lower bound 1 and three elements the lines read [1],
        // [2], [3].
        int32_t i = lower + static_cast<int32_t>(k);
        // The array's feature flag decides how a slot is read, not the type passed in, because
        // VARIANT slots each carry their own tag.
        if (a->fFeatures & FADF_VARIANT) {
            variant_element(reinterpret_cast<const VARIANT*>(data) + k, i, level);
        } else {
            indent(level);
            // Steps by the array's own element size; widening k first keeps the product from
            // wrapping at 32 bits.
            plain_element(data + static_cast<size_t>(k) * a->cbElements, type, i, a->fFeatures);
        }
    }
    indent(level);
    WriteLn(")");
    SafeArrayUnlock(a);
}

}  // namespace

// Returns the value's size in bytes for numbers (4 for a Long), the byte length for a string, the
// element count for most arrays, the number of lines printed for string arrays, and 0 when there
// is nothing to show. A Long of 7 with style 0 and show_type set prints "Variant ByVal  VT_0x0003:
// Variant->Long    => 7".
int32_t PrintR(VARIANT* value, int32_t show_type, int32_t show_address, int32_t style) {
    OpenConsole();
    if (flag_set(show_address)) WriteF("0x%p ", static_cast<void*>(value));
    Writes("Variant ");
    if (!value) return 0;
    VARTYPE vt = value->vt, base = vt & VT_TYPEMASK;
    // Checked before anything is read through the tag: 0x8003 prints "(Invalid: VT_8003)" and ends
    // here.
    if (vt & VT_INVALID_BITS) {
        line(fmt(" (Invalid: VT_%x)", vt));
        return 0;
    }
    int16_t st = low16(style);
    if (st == 0) Writes(vt & VT_BYREF ? "ByRef " : "ByVal ");
    if (flag_set(show_type)) {
        if (st != 0) WriteF("%s: ", type_name(vt).c_str());
        else WriteF(" VT_0x%4.4x: ", vt);
    }
    if (!(vt & VT_ARRAY)) {
        Writes("Variant->");
        const void* p = vt & VT_BYREF ? value->byref : &value->llVal;
        if (!p && base > 1) {
            line("(Null)");
            return 0;
        }
        switch (base) {
            case 0: line("(Empty)"); return 0;
            case 1: line("(Null)"); return 0;
            case 2: line(fmt("Integer => %li", static_cast<long>(*static_cast<const int16_t*>(p)))); return 2;
            case 3: line(fmt("Long    => %li", static_cast<long>(*static_cast<const int32_t*>(p)))); return 4;
            case 4: line("Float   => " + number("%f", *static_cast<const float*>(p))); return 4;
            case 5: line("Double  => " + number("%f", *static_cast<const double*>(p))); return 8;
            case 6: line("Currency=> " + currency(*static_cast<const int64_t*>(p))); return 8;
            case 7: {
                double d = *static_cast<const double*>(p);
                std::string t = date_text(d);
                line(t.empty() ? "Date    => " + number("%f", d) + "\t(Invalid Unix date)" : "Date    => " + t);
                return 8;
            }
            case 8: {
                BSTR b = *static_cast<const BSTR*>(p);
                if (!b) {
                    line("String  => (Null)");
                    return 0;
                }
                std::string t = text_of(b);
                // Written directly, so a long string is not cut at 256 bytes. The value returned
                // is the full UTF-8 or byte length, even if a zero byte ends the printed text
                // sooner.
                WriteLn(("String  => \"" + t + "\"").c_str());
                return static_cast<int32_t>(t.size());
            }
            case 11: line(fmt("Boolean => %s", *static_cast<const int16_t*>(p) ? "True" : "False")); return 2;
            case 12: {
                const VARIANT* inner = static_cast<const VARIANT*>(p);
                line(fmt("Variant => 0x%x (VT_%4.4i, VT_0x%4.4x)", static_cast<unsigned>(inner->lVal), vt, vt));
                return 16;
            }
            case 14: {
                // The whole 96-bit mantissa: high 32 bits at offset 4, low 64 at offset 8.
                const unsigned char* d = static_cast<const unsigned char*>(p == &value->llVal ? static_cast<const void*>(value) : p);
                // A by-value DECIMAL fills the whole VARIANT and shares its first two bytes with
                // vt, which is why d starts at the VARIANT itself and not at its value field.
                uint8_t scale = d[2], sign = d[3];
                uint32_t hi;
                uint64_t lo;
                memcpy(&hi, d + 4, 4);
                memcpy(&lo, d + 8, 8);
                // The factor is 2^64, which places the high 32 bits above the low 64.
                long double m = static_cast<long double>(hi) * 18446744073709551616.0L + static_cast<long double>(lo);
                // The value is the mantissa divided by ten scale times: 12345 with scale 2 gives
                // 123.45. A DECIMAL's scale goes no higher than 28, and the second test bounds the
                // loop if the byte holds more.
                for (int k = 0; k < scale && k < 28; k++) m /= 10;
                line("Decimal => " + number("%g", static_cast<double>(sign & 0x80 ? -m : m)));
                return 16;
            }
            case 16:
                if (vt & VT_BYREF) WriteLn(("String char*  => \"" + std::string(static_cast<const char*>(p)) + "\"").c_str());
                else line(fmt("Char    => %c (%i,0x%x)", value->cVal, value->cVal, static_cast<uint8_t>(value->cVal)));
                return 1;
            case 17: {
                uint8_t b = *static_cast<const uint8_t*>(p);
                line(fmt("Byte    => [%c] (%i,0x%x)", b, b, b));
                return 1;
            }
            default: line(fmt("Unhandled Variant Type 0x%4.4x in 0x%4.4x", base, vt)); return 0;
        }
    }
    Writes("Array->");
    SAFEARRAY* a = variant_array(value);
    if (!a) {
        WriteLn("(Empty Array)");
        return 0;
    }
    int32_t n = static_cast<int32_t>(sa_count(a));
    if (n == 0) return 0;
    // Indexed by the type number; the two null entries stand for types 0 and 1, which the range
    // test below keeps out.
    static const char* const labels[] = {nullptr, nullptr, "Integer(%i)", "Long(%i)", "Single(%i)", "Double(%i)", "Currency(%i)", "Date(%i)"};
    if (base >= 2 && base <= 7) line(fmt(labels[base], n));
    else if (base == 11) line(fmt("Boolean(%i)", n));
    else if (base == 16) line(fmt("Char(%i)", n));
    else if (base == 17) line(fmt("Byte(%i)", n));
    else if (base == 12) line(fmt("Variant(%i) [0x%4.4x]", n, vt));
    else if (base == 8) {
        int32_t lines = 0;
        bool variants = a->fFeatures & FADF_VARIANT;
        // With neither flag set nothing says that the slots hold strings, so none is read.
        if (!variants && !(a->fFeatures & FADF_BSTR)) return n;
        WriteLn(variants ? fmt("Variant(%i)->String\r\n(", n).c_str() : fmt("String(%i)\r\n(", n).c_str());
        for (int32_t k = 0; k < n && a->pvData; k++) {
            long i = sa_lower(a) + k;
            if (variants) {
                const VARIANT* e = static_cast<const VARIANT*>(a->pvData) + k;
                // Stays NULL for an element that is not a string and for a by-reference one whose
                // pointer is NULL; both are then handled like a NULL string.
                BSTR b = (e->vt & VT_TYPEMASK) != VT_BSTR ? nullptr : e->vt & VT_BYREF ? (e->pbstrVal ? *e->pbstrVal : nullptr) : e->bstrVal;
                const char* how = e->vt & VT_BYREF ? "ByRef" : "ByVal";
                if (b) WriteLn((fmt("\t[%li] String (%s) [0x%4.4x] => \"", i, how, e->vt) + text_of(b) + "\"").c_str());
                else if (flag_set(show_type)) WriteLn(fmt("\t[%li] \"\" (%s) [0x%4.4x] => (Null)", i, how, e->vt).c_str());
                else continue;
            } else {
                BSTR b = static_cast<BSTR*>(a->pvData)[k];
                if (b) WriteLn((fmt("\t[%li] => String \"", i) + text_of(b) + "\"").c_str());
                else if (flag_set(show_type)) WriteLn(fmt("\t[%li] (%s) => \"(Null)\"", i, "ByVal").c_str());
                else continue;
            }
            // Skipped elements don't count: "a", NULL, "b" returns 2, or 3 when show_type makes
            // the NULL visible.
            lines++;
        }
        WriteLn(")");
        return lines;
    } else {
        line(fmt("Array(%i) (Unhandled type 0x%2.2x)", n, base));
    }
    dump_elements(a, base, 0);
    return n;
}

// Returns VB_TRUE once the array has been listed, even if it has no elements, and VB_FALSE after
// each of the three messages. Unlike PrintR it does not call OpenConsole itself.
VARIANT_BOOL PrintStringArray(SAFEARRAY** array, int32_t show_null) {
    if (!array) {
        WriteLn("Empty pointer");
        return VB_FALSE;
    }
    SAFEARRAY* a = *array;
    if (!a) {
        WriteLn("Invalid pointer dereference");
        return VB_FALSE;
    }
    // The loop reads each slot as a BSTR pointer, so an array of another type must stop here.
    if (!(a->fFeatures & FADF_BSTR)) {
        WriteLn("Not a String() array");
        return VB_FALSE;
    }
    WriteLn(fmt("SAFEARRAY Address:0x%" PRIxPTR " Features:0x%x Array->String(%i)\r\n(", reinterpret_cast<uintptr_t>(a),
                a->fFeatures, static_cast<int>(sa_count(a))).c_str());
    for (uint32_t k = 0; k < sa_count(a) && a->pvData; k++) {
        // Skipped NULL strings leave gaps in the numbering, so each index still matches the
        // caller's array.
        long i = sa_lower(a) + static_cast<long>(k);
        BSTR b = static_cast<BSTR*>(a->pvData)[k];
        if (b) WriteLn((fmt("\t[%li] => String \"", i) + text_of(b) + "\"").c_str());
        else if (flag_set(show_null)) WriteLn(fmt("\t[%li] => \"(Null)\"", i).c_str());
    }
    WriteLn(")");
    return VB_TRUE;
}

}  // namespace hubrix
