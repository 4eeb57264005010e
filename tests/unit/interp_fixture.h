// The interpreter the command and core tests stand on: made with the built-in words (or none, for
// tests that register their own), words and scripts run through it, its result and variables read
// back, the console caught, and the process-wide settings a test changes put back afterwards.
// A test file derives its fixture from InterpFixture and keeps only what is its own.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/builtin_table.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "platform/terminal.h"

namespace moxel_test {

// Calls a handler as the evaluator does: argv holds copies of the words, which the handler may
// change, and ends with NULL.
inline int call_handler(moxelInterp* interp, moxelCmdHandler handler, std::vector<std::string> words,
                        void* privdata = nullptr) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return handler(interp, static_cast<int>(words.size()), argv.data(), privdata);
}

// One of the terminal layer's streams written into a file of its own (no pipe to fill up) and
// read back piece by piece.
class ConsoleCapture {
public:
    explicit ConsoleCapture(int stream = TERM_STDOUT) : stream_(stream) {}
    ~ConsoleCapture() { stop(); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Starts catching into a new file; what an earlier start caught is gone.
    void start() {
        stop();
        file_ = tmpfile();
        offset_ = 0;
        ASSERT_NE(file_, nullptr);
        term_attach(term_stream_get(stream_), fileno(file_));
    }
    // Gives the stream back to the process's own descriptor.
    void stop() {
        if (!file_) return;
        term_flush_all();
        term_attach(term_stream_get(stream_), stream_ == TERM_STDOUT ? STDOUT_FILENO : STDERR_FILENO);
        fclose(file_);
        file_ = nullptr;
    }
    // What was written since the last call.
    std::string text() {
        std::string out;
        if (!file_) return out;
        term_flush_all();
        char buf[4096];
        ssize_t n;
        while ((n = pread(fileno(file_), buf, sizeof buf, static_cast<off_t>(offset_))) > 0) {
            out.append(buf, static_cast<size_t>(n));
            offset_ += static_cast<size_t>(n);
        }
        return out;
    }

private:
    int stream_;
    FILE* file_ = nullptr;
    size_t offset_ = 0;
};

// An interpreter of the test's own, made in SetUp and freed in TearDown.
class InterpFixture : public ::testing::Test {
protected:
    moxelInterp interp{};
    // Standard output, caught once a fixture starts it (and given back when the test ends, or
    // where the fixture stops it).
    ConsoleCapture console;

    // The words SetUp registers: every built-in word, all of them but "exit" (so that a script
    // cannot end the test program), or none.
    enum class Words { all, all_but_exit, none };
    explicit InterpFixture(Words words = Words::all_but_exit) : words_(words) {}

    // A fixture with more to prepare does it around these: settings the interpreter must start
    // with before InterpFixture::SetUp, the rest after it.
    void SetUp() override {
        moxelInitInterp(&interp);
        if (words_ == Words::none) return;
        moxelInstallCommands();
        moxelRegisterCoreCommands(&interp, words_ == Words::all_but_exit ? 1 : 0);
    }
    // Puts back what keep() changed, newest first, then frees the interpreter.
    void TearDown() override {
        while (!restore_.empty()) {
            restore_.back()();
            restore_.pop_back();
        }
        moxelFreeInterp(&interp);
    }

    // Sets a process-wide setting for this test only; TearDown gives it its old value back.
    template <class T, class V>
    void keep(T& setting, V value) {
        keep(setting);
        setting = value;
    }
    template <class T>
    void keep(T& setting) {
        restore_.push_back([&setting, old = setting]() { setting = old; });
    }
    // The same for an environment variable; a NULL value unsets it.
    void keep_env(const char* name, const char* value) {
        const char* old = getenv(name);
        restore_.push_back([key = std::string(name), had = old != nullptr, text = std::string(old ? old : "")]() {
            if (had)
                setenv(key.c_str(), text.c_str(), 1);
            else
                unsetenv(key.c_str());
        });
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    // The standard variables of a script started with this argument list (the program's path,
    // the script name slot, then its arguments); an empty list gives argc 0.
    int set_standard_vars(std::vector<std::string> list = {}) {
        std::vector<char*> ptrs;
        for (auto& s : list) ptrs.push_back(s.data());
        return moxelSetStandardVars(&interp, static_cast<int>(ptrs.size()), ptrs.empty() ? nullptr : ptrs.data());
    }

    int eval(const std::string& script) { return moxelEval(&interp, script.c_str(), 0); }
    // The handler registered for words[0], called with the words; -1 (and a failure) when no
    // handler is registered for it.
    int run(std::vector<std::string> words) {
        moxelCmd* cmd = moxelGetCommand(&interp, words[0].c_str());
        EXPECT_NE(nullptr, cmd) << words[0];
        if (!cmd) return -1;
        return call_handler(&interp, cmd->handler, std::move(words), cmd->privdata);
    }
    // A handler called directly with the words, whether it is registered or not.
    int run(moxelCmdHandler handler, std::vector<std::string> words) {
        return call_handler(&interp, handler, std::move(words));
    }
    // The result of words that must succeed.
    std::string ok(std::vector<std::string> words) {
        std::string shown;
        for (auto& w : words) shown += "[" + w + "]";
        EXPECT_EQ(MOXEL_OK, run(std::move(words))) << shown;
        return result();
    }
    // The result of a script that must succeed.
    std::string answer(const std::string& script) {
        int code = eval(script);
        EXPECT_EQ(MOXEL_OK, code) << script << " -> " << result() << " / " << error_msg();
        return result();
    }

    // What the test wrote on standard output since the last call.
    std::string output() { return console.text(); }

    // The result as a C text, "" when there is none. A fixture whose results hold NUL bytes
    // reads them whole (result_bytes).
    virtual std::string result() { return interp.result ? interp.result : ""; }
    std::string result_bytes() const {
        return interp.result ? std::string(interp.result, static_cast<size_t>(interp.result_len)) : "";
    }

    // A variable's text as moxelGetVar finds it at `level` (-1: the current frame): `missing`
    // when there is no such variable, `no_value` when it holds no text.
    std::string var_text(const char* name, const char* missing, const char* no_value, int level = -1) {
        moxelVar* v = moxelGetVar(&interp, name, level);
        return v ? (v->value ? v->value : no_value) : missing;
    }
    // All of a variable's bytes (a binary value's NUL bytes too); otherwise as var_text.
    std::string var_bytes(const char* name, const char* missing, const char* no_value) {
        moxelVar* v = moxelGetVar(&interp, name, -1);
        if (!v) return missing;
        if (!v->value) return no_value;
        return v->size > 0 ? std::string(v->value, static_cast<size_t>(v->size)) : std::string(v->value);
    }
    // A variable's text, "<none>" when there is no such variable.
    std::string var(const char* name) { return var_text(name, "<none>", ""); }
    // The global errorMsg, "" when there is none.
    std::string error_msg() { return var_text("::errorMsg", "", ""); }
    // An array element's text: `missing` when there is no such element, `no_value` when it holds
    // no text.
    std::string element_text(const char* name, const char* subscript, const char* missing, const char* no_value,
                             uint16_t nocase = 0) {
        char* value = nullptr;
        if (!moxelGetArrayElement(&interp, name, subscript, &value, nocase)) return missing;
        return value ? value : no_value;
    }
    // An element's text, "<missing>" when there is no such element.
    std::string element(const char* name, const char* subscript, uint16_t nocase = 0) {
        return element_text(name, subscript, "<missing>", "<null>", nocase);
    }

private:
    Words words_;
    std::vector<std::function<void()>> restore_;
};

}  // namespace moxel_test
