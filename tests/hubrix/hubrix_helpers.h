// Small helpers of the library's tests: byte and wide BSTRs, SAFEARRAYs of each kind, a check
// that a case leaves no BSTR or array alive, and the console's output read back from a pipe.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hubrix/hubrix145.h"
#include "hubrix/console.h"
#include "hubrix/ole.h"
#include "platform/terminal.h"

namespace hubrix_test {

using namespace hubrix;

inline BSTR byte_bstr(const std::string& bytes) {
    return SysAllocStringByteLen(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
inline BSTR wide_bstr(const std::u16string& text) {
    return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}
// The bytes of a byte BSTR (its byte length); "" for NULL.
inline std::string bytes_of(const BSTR b) { return b ? std::string(b, SysStringByteLen(b)) : std::string(); }
// Takes the result: its bytes, and the BSTR freed.
inline std::string take(BSTR b) {
    std::string s = bytes_of(b);
    SysFreeString(b);
    return s;
}
inline std::u16string wide_of(const BSTR b) {
    return b ? std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b)) : std::u16string();
}

inline SAFEARRAY* bstr_array(const std::vector<std::string>& items, int32_t lower = 0, bool wide = false) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, lower, static_cast<uint32_t>(items.size()));
    auto* cells = static_cast<BSTR*>(a->pvData);
    for (size_t i = 0; i < items.size(); i++) {
        if (wide) {
            std::u16string w = utf8_to_utf16(items[i].data(), items[i].size());
            cells[i] = items[i].empty() ? nullptr : wide_bstr(w);
        } else {
            cells[i] = items[i].empty() ? nullptr : byte_bstr(items[i]);
        }
    }
    return a;
}
inline SAFEARRAY* byte_array(const std::string& bytes, int32_t lower = 0) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, lower, static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) memcpy(a->pvData, bytes.data(), bytes.size());
    return a;
}
inline VARIANT array_variant(SAFEARRAY* a, VARTYPE element) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | element;
    v.parray = a;
    return v;
}
// The elements of a one-dimensional array of BSTR as UTF-8 text (wide elements converted).
inline std::vector<std::string> texts_of(const SAFEARRAY* a) {
    std::vector<std::string> out;
    auto* cells = static_cast<BSTR*>(a->pvData);
    for (uint32_t i = 0; i < sa_count(a); i++) {
        BSTR b = cells[i];
        out.push_back(is_wide_bstr(b) ? utf16_to_utf8(reinterpret_cast<const char16_t*>(b), SysStringLen(b)) : bytes_of(b));
    }
    return out;
}

// The standard output of a python3 program (an oracle no one here wrote), run from a scratch
// folder of its own that is removed afterwards; the environment (TZ included) is inherited.
inline std::string python_output(const std::string& program) {
    char folder[] = "/tmp/hubrix_py_XXXXXX";
    if (!mkdtemp(folder)) return "mkdtemp failed";
    std::string path = std::string(folder) + "/oracle.py";
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return "fopen failed";
    fputs(program.c_str(), f);
    fclose(f);
    std::string out;
    if (FILE* p = popen(("python3 " + path).c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    unlink(path.c_str());
    rmdir(folder);
    return out;
}
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0, nl;
    while ((nl = text.find('\n', start)) != std::string::npos) {
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

// Everything waiting in a non-blocking pipe.
inline std::string drain(int fd) {
    std::string s;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<size_t>(n));
    return s;
}

// Each case must leave as many BSTRs and arrays alive as it found.
class LeakFree : public ::testing::Test {
protected:
    void SetUp() override {
        bstrs_ = ole_live_bstrs();
        arrays_ = ole_live_arrays();
    }
    void TearDown() override {
        EXPECT_EQ(ole_live_bstrs(), bstrs_) << "BSTRs left alive";
        EXPECT_EQ(ole_live_arrays(), arrays_) << "arrays left alive";
    }
    size_t bstrs_ = 0, arrays_ = 0;
};

// Standard output into a pipe that written() reads back, the console record closed around each case.
class ConsoleOutput : public LeakFree {
protected:
    void SetUp() override {
        LeakFree::SetUp();
        ASSERT_EQ(pipe(out_), 0);
        fcntl(out_[0], F_SETFL, O_NONBLOCK);
        term_attach(term_stream_get(TERM_STDOUT), out_[1]);
        console_reset();
    }
    void TearDown() override {
        console_reset();
        term_attach(term_stream_get(TERM_STDOUT), 1);
        close(out_[0]);
        close(out_[1]);
        LeakFree::TearDown();
    }
    std::string written() {
        term_flush_all();
        return drain(out_[0]);
    }
    int out_[2] = {-1, -1};
};

}  // namespace hubrix_test
