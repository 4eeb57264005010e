// The hubrix145 library's splitters and expression evaluator (its sources compiled in). The first
// byte picks the separator, a lower bound and the case rule; the rest, up to a NUL, is the text.
// Each split gives the pieces a plain reference split gives (as the library's UTF-8 to UTF-16
// conversion leaves them), Join of them gives the text back less its empty pieces, no result is
// longer than the text could make, and the evaluators answer 0 with every error they report.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"

using namespace hubrix;

namespace {

void check(bool ok) {
    if (!ok) abort();
}

// The splitters store wide elements; Join answers bytes.
std::string wide_text(const BSTR b) {
    return b ? utf16_to_utf8(reinterpret_cast<const char16_t*>(b), SysStringLen(b)) : std::string();
}
std::string byte_text(const BSTR b) { return b ? std::string(b, SysStringByteLen(b)) : std::string(); }

// What a piece becomes once stored as an element.
std::string stored(const std::string& s) {
    std::u16string w = utf8_to_utf16(s.data(), s.size());
    return utf16_to_utf8(w.data(), w.size());
}

std::vector<std::string> elements(const VARIANT& v, int32_t lower_bound) {
    std::vector<std::string> out;
    if (v.vt == VT_EMPTY) return out;
    check(v.vt == (VT_ARRAY | VT_BSTR) && v.parray && v.parray->cDims == 1);
    check(sa_lower(v.parray) == (lower_bound < 0 ? 0 : lower_bound));
    auto* cells = static_cast<BSTR*>(v.parray->pvData);
    for (uint32_t i = 0; i < sa_count(v.parray); i++) out.push_back(wide_text(cells[i]));
    return out;
}

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Pieces between each place where keep(c) says c is a separator; empty ones kept.
template <typename F>
std::vector<std::string> cut_at(const std::string& text, F is_separator) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (is_separator(c)) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

std::string joined(const std::vector<std::string>& pieces, const std::string& sep) {
    std::string out;
    bool first = true;
    for (const std::string& p : pieces) {
        if (p.empty()) continue;  // NULL elements do not count
        if (!first) out += sep;
        out += p;
        first = false;
    }
    return out;
}

void check_split(VARIANT& v, int32_t lower_bound, std::vector<std::string> want, const std::string& sep) {
    for (std::string& p : want) p = stored(p);
    std::vector<std::string> got = elements(v, lower_bound);
    check(got == want);
    BSTR j = Join(&v, sep.c_str(), 0);
    check(byte_text(j) == joined(want, sep));
    SysFreeString(j);
    VariantClear(&v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t pick = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    if (text.empty()) return 0;
    static const char* const kSeps[] = {",", ", ", "ab", "\xc3\xa9", "--", "x", "A", ";"};
    const std::string sep = kSeps[pick & 7];
    const int32_t lower_bound = (pick & 8) ? 1 : 0;
    const bool nocase = pick & 16;

    VARIANT v;
    // StrSplit: at each separator (case ignored on request).
    StrSplit(&v, text.c_str(), sep.c_str(), lower_bound, nocase ? -1 : 0);
    {
        std::vector<std::string> want;
        std::string hay = nocase ? lowered(text) : text, needle = nocase ? lowered(sep) : sep;
        size_t start = 0, at;
        while ((at = hay.find(needle, start)) != std::string::npos) {
            want.push_back(text.substr(start, at - start));
            start = at + needle.size();
        }
        want.push_back(text.substr(start));
        // Split then joined with the same separator: the text again where no piece is empty.
        bool none_empty = true;
        for (const std::string& p : want) none_empty = none_empty && !p.empty();
        if (none_empty && !nocase && stored(text) == text) {
            std::vector<std::string> got = elements(v, lower_bound);
            check(joined(got, sep) == text);
        }
        check_split(v, lower_bound, want, sep);
    }
    // Tokenise: at any one character of the set; empty fields kept (case ignored) or dropped.
    const std::string set = sep.substr(0, 1) + ((pick & 32) ? " " : "");
    Tokenise(&v, text.c_str(), set.c_str(), lower_bound, (pick & 64) ? -1 : 0);
    if (pick & 64) {
        check_split(v, lower_bound, cut_at(text, [&](char c) { return lowered(set).find(lowered(std::string(1, c))) != std::string::npos; }), sep);
    } else {
        std::vector<std::string> want;
        for (const std::string& p : cut_at(text, [&](char c) { return set.find(c) != std::string::npos; }))
            if (!p.empty()) want.push_back(p);
        if (want.empty()) want.push_back("");  // a text of separators alone: one empty element
        check_split(v, lower_bound, want, sep);
    }
    // GetCGIArgs: byte elements at "?" and "&", empty ones dropped; ArgVal answers the value of
    // the first element whose key is the name.
    SAFEARRAY* args = nullptr;
    int32_t count = GetCGIArgs(text.c_str(), &args, lower_bound);
    {
        std::vector<std::string> want;
        for (const std::string& p : cut_at(text, [](char c) { return c == '?' || c == '&'; }))
            if (!p.empty()) want.push_back(p);
        check(args && count == static_cast<int32_t>(want.empty() ? 1 : want.size()));
        auto* cells = static_cast<BSTR*>(args->pvData);
        for (size_t i = 0; i < want.size(); i++) check(byte_text(cells[i]) == want[i]);
        for (const std::string& p : want) {
            size_t eq = p.find('=');
            if (eq == 0 || eq == std::string::npos) continue;
            std::string name = p.substr(0, eq), first;
            for (const std::string& q : want)
                if (q.compare(0, name.size() + 1, name + "=") == 0) {
                    first = q.substr(name.size() + 1);
                    break;
                }
            BSTR value = ArgVal(&args, name.c_str(), 0, 0);
            check(byte_text(value) == first && ArgFound(&args, name.c_str(), 0, 0) == VB_TRUE);
            SysFreeString(value);
            break;
        }
    }
    SafeArrayDestroy(args);
    // CSVSplit and WordList: no element longer than the text can make.
    CSVSplit(&v, text.c_str(), lower_bound, static_cast<unsigned char>(sep[0]));
    for (const std::string& e : elements(v, lower_bound)) check(e.size() <= 3 * text.size());
    VariantClear(&v);
    WordList(&v, text.c_str(), lower_bound);
    size_t words = 0;
    for (const std::string& e : elements(v, lower_bound)) {
        check(!e.empty() && text.find(e) != std::string::npos);
        words += e.size();
    }
    check(words <= text.size());
    VariantClear(&v);

    // The evaluators: an error answers 0, and the codes are the documented ones.
    for (double (*eval)(const char*, int16_t*) : {Expr, Expression}) {
        int16_t error = -1;
        double r = eval(text.c_str(), &error);
        check(error >= 0 && error <= 12);
        if (error) check(r == 0.0);
    }
    return 0;
}
