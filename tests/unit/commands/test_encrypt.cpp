// encrypt and decrypt: the same text on every run (the run-time generator, not the C library's),
// binary values whole, Base64 checked, and the password kept out of every echo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/encrypt.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/random.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Checks the encrypt and decrypt commands through an interpreter fixture: words go in through run,
// and the answer comes back through result with its full byte length, so NUL bytes in a value take
// part in the comparison. One test needs no interpreter and asks moxelIsSecretArg about single
// word positions. The last test evaluates a script with tracing switched on and reads the written
// log back from a scratch folder.
class EncryptTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        keep(g_verbose, 0);
    }
    std::string result() override { return result_bytes(); }
};

// Worked out independently (the Windows run-time's generator, seeded with the password's key
// sum): a stored code must decrypt in every later version.
TEST_F(EncryptTest, KnownCodesStayTheSame) {
    // With the empty password the code is plain Base64 of the text: "abc" gives "YWJj".
    struct Case {
        const char* text;
        const char* password;
        const char* code;
    } cases[] = {
        {"Hello, World!", "secret", "N4i0t0CuD5mst6wByv=="},
        {"abc", "x", "qHG4"},
        {"abc", "", "YWJj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Whatever the generator did before, the password's seed decides.
        crt_srand(12345);
        // Drawing one number moves the generator off its fresh seed, so a command that did not
        // reseed would give a different code.
        crt_rand();
        ASSERT_EQ(MOXEL_OK, run({"encrypt", c.text, c.password}));
        EXPECT_EQ(c.code, result());
        ASSERT_EQ(MOXEL_OK, run({"decrypt", c.code, c.password}));
        EXPECT_EQ(c.text, result());
    }
}

TEST_F(EncryptTest, BinaryValuesRoundTripWhole) {
    const char bytes[] = {'a', '\0', 'b', '\0', '\0', 'c', '\x7f', '\xff'};
    // The array has no closing NUL, so its size of 8 is passed along. Text functions would stop
    // after the first 'a'.
    ASSERT_EQ(0, moxelSetVarBinary(&interp, "blob", bytes, sizeof bytes));
    ASSERT_EQ(MOXEL_OK, run({"encrypt", "blob", "key", "-var"}));
    std::string code = result();
    ASSERT_EQ(MOXEL_OK, run({"decrypt", code, "key"}));
    EXPECT_EQ(std::string(bytes, sizeof bytes), result());
    // A text whose scrambled bytes hold a 0 still comes back whole.
    std::string text(300, 'q');
    ASSERT_EQ(MOXEL_OK, run({"encrypt", text, "q"}));
    code = result();
    ASSERT_EQ(MOXEL_OK, run({"decrypt", code, "q"}));
    EXPECT_EQ(text, result());
}

// The bad texts cover a length that is no multiple of four, padding in the middle or alone, a
// foreign character, and data behind the padding. Each must leave an empty result besides the
// error.
TEST_F(EncryptTest, OnlyBase64Decrypts) {
    for (const char* bad : {"abc", "YW=j", "YWJj*", "====", "YWJjZ", "Y", "YWJj=", "YW==YWJj"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(MOXEL_ERROR, run({"decrypt", bad, "pw"}));
        EXPECT_EQ("", result());
        EXPECT_NE(std::string::npos, error_msg().find("decrypt: Not a Base64 text"));
    }
    // Blanks, tabs and line breaks between the digits are skipped, and an empty code is valid.
    for (const char* good : {"YWJj", "YQ==", "YWI=", " YW\r\nJj\t", ""}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(MOXEL_OK, run({"decrypt", good, ""}));
    }
}

// Word 0 is the command and word 1 the text or variable name. From word 2 on every word but -var
// is secret, even a surplus one; an index past the end gives 0.
TEST(EncryptSecret, PasswordWordsAreSecret) {
    struct Case {
        std::vector<std::string> words;
        int index;
        int secret;
    } cases[] = {
        {{"encrypt", "text", "pw"}, 2, 1},       {{"encrypt", "text", "pw"}, 1, 0},
        {{"decrypt", "v", "-var", "pw"}, 2, 0},  {{"decrypt", "v", "-var", "pw"}, 3, 1},
        {{"encrypt", "v", "a", "b", "-var"}, 3, 1}, {{"encrypt", "v", "pw"}, 0, 0},
        {{"puts", "a", "b"}, 2, 0},              {{"encrypt", "v", "pw"}, 7, 0},
    };
    for (Case& c : cases) {
        std::vector<char*> argv;
        // The pointers lead into the strings of c.words, which must stay unchanged while argv is
        // in use.
        for (auto& w : c.words) argv.push_back(w.data());
        argv.push_back(nullptr);
        EXPECT_EQ(c.secret, moxelIsSecretArg(static_cast<int>(c.words.size()), argv.data(), c.index))
            << c.words[0] << " word " << c.index;
    }
}

TEST_F(EncryptTest, TraceLogNeverHoldsThePassword) {
    moxel_test::ScratchDir dir("moxel-encrypt");
    std::string log = dir.file("trace.log");
    const char* saved_name = g_trace_log_name;
    uint16_t saved_to_log = g_trace_to_log;
    g_trace_log_name = log.c_str();
    g_trace_to_log = 1;
    char* names[] = {const_cast<char*>("encrypt"), const_cast<char*>("decrypt")};
    interp.trace_count = append_string_array(&interp.trace_names, interp.trace_count, names, 2, 0);
    interp.trace_on = 1;
    int code = moxelEval(&interp, "set pw hunter2; set c [encrypt value $pw]; set v [decrypt $c $pw -var]", 0);
    interp.trace_on = 0;
    // Restored before the first ASSERT, which may leave the test: the global must not keep
    // pointing into log once that string is gone.
    g_trace_log_name = saved_name;
    g_trace_to_log = saved_to_log;
    ASSERT_EQ(MOXEL_ERROR, code);  // "-var": no variable named by the code
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // Proves that the trace was written at all; the search for the password below would also pass
    // on an empty log.
    EXPECT_NE(std::string::npos, text.str().find("encrypt value ********")) << text.str();
    EXPECT_EQ(std::string::npos, text.str().find("hunter2")) << text.str();
}

}  // namespace
