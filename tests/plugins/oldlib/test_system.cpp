// The older build's console, system and memory routines and its keyed digest: HMAC-MD5 against
// python3's hmac (the RFC 2202 cases), command lines against python3's list2cmdline.
#include "plugins/oldlib/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hubrix/console.h"
#include "tests/plugins/oldlib/oracle.h"
#include "tests/unit/platform/stream_capture.h"

using namespace oldlib;
using oldlib_test::lines;
using oldlib_test::python;

namespace {

// Bytes are taken as unsigned, so 0xAA splits into the indexes 10 and 10 and gives "aa"; a
// negative char would index before the table. Hex keeps quotes, control characters and non-ASCII
// bytes out of the Python source the tests build.
std::string hex(const std::string& bytes) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += std::string{d[c >> 4], d[c & 15]};
    return out;
}

std::string run(int n, char c) { return std::string(static_cast<size_t>(n), c); }

}  // namespace

TEST(OldSystem, HmacMd5MatchesPythonOnRfc2202) {
    std::string k4;
    for (int i = 1; i <= 25; ++i) k4 += static_cast<char>(i);
    // Each pair is key first, text second, while hmac_md5_hex takes the text before the key. Both
    // reach it as C strings, so no case may contain a NUL byte.
    const std::pair<std::string, std::string> cases[] = {
        {run(16, 0x0b), "Hi There"},
        {"Jefe", "what do ya want for nothing?"},
        {run(16, '\xaa'), run(50, '\xdd')},
        {k4, run(50, '\xcd')},
        {run(16, 0x0c), "Test With Truncation"},
        {run(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"},
        {run(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"},
        {run(64, 'k'), ""},  // a key of exactly one block is used as it is
    };
    // One Python program covers every case and prints one digest per line, so line i of its output
    // belongs to cases[i].
    std::string program = "import hmac\n";
    for (const auto& c : cases)
        program += "print(hmac.new(bytes.fromhex('" + hex(c.first) + "'), bytes.fromhex('" + hex(c.second) +
                   "'), 'md5').hexdigest())\n";
    std::vector<std::string> want = lines(python(program));
    // Fatal on purpose: if Python printed too little, want[0] and the loop below would read past
    // the end.
    ASSERT_EQ(std::size(cases), want.size());
    EXPECT_EQ("9294727a3638bb1c13f48ef8158bfc9d", want[0]);  // the RFC's own value
    for (size_t i = 0; i < want.size(); ++i) {
        // An MD5 digest is 16 bytes, so 32 hex digits and the terminator. The first check below
        // compares addresses (the routine returns the buffer it was given), the second compares
        // the text.
        char out[33];
        EXPECT_EQ(out, hmac_md5_hex(out, cases[i].second.c_str(), cases[i].first.c_str()));
        EXPECT_EQ(want[i], out) << "case " << i + 1;
    }
    char out[33];
    EXPECT_EQ(nullptr, hmac_md5_hex(out, nullptr, "k"));
    EXPECT_EQ(nullptr, hmac_md5_hex(nullptr, "t", "k"));
}

// Lines that python's list2cmdline makes of argument lists come back as the same lists.
TEST(OldSystem, CommandLineRoundTripsWithList2cmdline) {
    // Chosen for the quoting rules: an empty argument needs "" to exist at all, backslashes are
    // literal unless a quote follows, and the path with spaces is quoted, so its last backslash is
    // doubled before the closing quote.
    const std::vector<std::vector<std::string>> lists = {
        {"prog", "a", "b c", "d"},
        {"prog", ""},
        {"prog", "say \"hi\"", "back\\slash", "trail\\", "two\\\\", "q\\\"x"},
        {"prog", "tab\there", "  lead", "\\\\server\\share\\dir with space\\"},
        {"prog", "\xc3\xa9t\xc3\xa9", "\"", "\\\"", "a\"\"b"},
    };
    // Arguments travel to Python as hex and are decoded there as UTF-8, so they must be valid
    // UTF-8. The command lines come back as hex too, which keeps tabs and quotes from disturbing
    // the split into lines.
    std::string program = "import subprocess\nfor args in [";
    for (const auto& l : lists) {
        program += "[";
        for (const auto& a : l) program += "bytes.fromhex('" + hex(a) + "').decode(),";
        program += "],";
    }
    program += "]:\n    print(subprocess.list2cmdline(args).encode().hex())\n";
    std::vector<std::string> encoded = lines(python(program));
    ASSERT_EQ(lists.size(), encoded.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        std::string line;
        // Two digits make one byte: "61" is read in base 16 as 97, which is 'a'.
        for (size_t k = 0; k + 1 < encoded[i].size(); k += 2)
            line += static_cast<char>(std::stoi(encoded[i].substr(k, 2), nullptr, 16));
        char** argv = nullptr;
        int argc = command_line_to_argv(line.c_str(), &argv);
        // The count must be right before argv is walked, because the range below trusts argc.
        ASSERT_EQ(static_cast<int>(lists[i].size()), argc) << line;
        // The strings are copied here, so the comparison does not depend on how long the argv
        // block lives.
        std::vector<std::string> got(argv, argv + argc);
        EXPECT_EQ(lists[i], got) << line;
        EXPECT_EQ(nullptr, argv[argc]);
        std::free(argv);  // one block
    }
    char** argv = nullptr;
    EXPECT_EQ(3, command_line_to_argv("a \"b c\" d", &argv));
    EXPECT_STREQ("b c", argv[1]);
    std::free(argv);
    argv = nullptr;
    EXPECT_EQ(2, command_line_to_argv("\"C:\\Program Files\\x.exe\" arg", &argv));
    EXPECT_STREQ("C:\\Program Files\\x.exe", argv[0]);
    std::free(argv);
    // Cleared after the free, so that the last check shows that neither refused line stored a
    // pointer.
    argv = nullptr;
    EXPECT_EQ(0, command_line_to_argv("", &argv));
    EXPECT_EQ(0, command_line_to_argv("bad \xff byte", &argv));  // no wide form
    EXPECT_EQ(nullptr, argv);
}

TEST(OldSystem, ColoursAndSmallRoutines) {
    // The numbers 16 and -1 lie outside 0 to 15 and get 0x808080, the same value that 2, 4 and 8
    // give.
    const std::pair<short, uint32_t> table[] = {{0, 0x000000}, {1, 0x8B0000}, {2, 0x808080}, {4, 0x808080},
                                                {6, 0x0045FF}, {7, 0xA9A9A9}, {8, 0x808080}, {12, 0x0000FF},
                                                {15, 0xFFFFFF}, {16, 0x808080}, {-1, 0x808080}};
    for (const auto& [colour, rgb] : table) EXPECT_EQ(rgb, colour_rgb(colour)) << colour;
    EXPECT_EQ(1, return_one());
    do_nothing();

    capture::pipe_stream p;
    // The result is 1, not the 3 characters written, which is what vprintf would return.
    EXPECT_EQ(1, colour_vprintf(12, "%s-%d", "x", 3));
    EXPECT_EQ("x-3", p.text());
    // "long text" has 9 characters, more than the 5 given, and "..." appears; "short" fits in 50
    // and nothing does. The formatted "abc" is printed in neither case. Each text() call yields
    // only what came since the one before.
    format_discard(5, "long text", "%s", "abc");
    EXPECT_EQ("...", p.text());
    format_discard(50, "short", "%s", "abc");
    EXPECT_EQ("", p.text());
    report_heap_status();  // a sound heap: nothing
    EXPECT_EQ("", p.text());
}

TEST(OldSystem, HeapBlocks) {
    char* block = static_cast<char*>(std::malloc(64));
    std::memcpy(block, "0123456789", 10);
    // The returned pointer replaces the old one, as with realloc; block must not be used after
    // this.
    char* smaller = static_cast<char*>(resize_block(block, 4));
    ASSERT_NE(nullptr, smaller);
    EXPECT_EQ(0, std::memcmp(smaller, "0123", 4));
    char* larger = static_cast<char*>(resize_block(smaller, 100000));
    ASSERT_NE(nullptr, larger);
    // Only 4 bytes survived the shrink, so no more than these can be expected after growing.
    EXPECT_EQ(0, std::memcmp(larger, "0123", 4));
    // Size 0 answers null but must leave the block allocated: larger is still owned here and is
    // freed at the end of the test.
    EXPECT_EQ(nullptr, resize_block(larger, 0));
    // A null block is refused, where realloc would allocate a new one.
    EXPECT_EQ(nullptr, resize_block(nullptr, 8));
#if !defined(__SANITIZE_ADDRESS__)
    int64_t before = heap_used();
    // The volatile pointer and the write through it keep the compiler from dropping the
    // allocation. 4 << 20 is 4194304 bytes, and the check uses "at least" because the allocator
    // may add its own overhead.
    char* volatile big = static_cast<char*>(std::malloc(4 << 20));
    ASSERT_NE(nullptr, big);
    big[0] = 1;
    EXPECT_GE(heap_used() - before, 4 << 20);
    std::free(big);
#endif
    std::free(larger);
}

// Pending key presses are all taken; the first one is the answer. An input without keys (its
// end only) answers 0.
TEST(OldSystem, ReadKeyEvent) {
    {
        capture::key_input keys("xy");
        EXPECT_EQ('x', console_read_key_event(1));
        // The first call returned 'x' and also took the waiting 'y', so nothing is left to answer
        // with.
        EXPECT_EQ(0, console_read_key_event(1));
    }
    {
        capture::key_input keys("q");
        // With argument 0 the answer is only that a key was there: 1, not the code of 'q'.
        EXPECT_EQ(1, console_read_key_event(0));
    }
    {
        capture::key_input keys("");
        EXPECT_EQ(0, console_read_key_event(1));
    }
    EXPECT_EQ(0, console_quick_edit_off());  // no terminal as input in a test
    EXPECT_EQ(0, console_quick_edit_on());
}

TEST(OldSystem, OlderFormsOfSharedRoutines) {
    capture::pipe_stream p;
    hubrix::console_reset();  // closed: these forms open it themselves
    // The two forms return different values, 0 and -1, although both write their text; the
    // captured output is what proves success.
    EXPECT_EQ(0, Writes("abc"));
    EXPECT_EQ(-1, WriteLn("def"));
    EXPECT_EQ("abcdef\n", p.text());

    char* plain = CreateGUID(0);
    char* dashed = CreateGUID(1);
    ASSERT_TRUE(plain && dashed);
    EXPECT_EQ(32u, std::strlen(plain));
    EXPECT_EQ(36u, std::strlen(dashed));
    // The dashes split the 32 digits into groups of 8, 4, 4, 4 and 12, hence 36 characters.
    for (int at : {8, 13, 18, 23}) EXPECT_EQ('-', dashed[at]);
    EXPECT_EQ(std::string::npos, std::string(plain).find_first_not_of("0123456789ABCDEF"));
    EXPECT_STRNE(plain, dashed);
    std::free(plain);
    std::free(dashed);

    // A last argument of 1 leaves the brackets out and 0 keeps them. The caller frees each result.
    char* inner = BracketStr("a(bc)d", 2, 1);
    char* whole = BracketStr("a(bc)d", 2, 0);
    EXPECT_STREQ("bc", inner);
    EXPECT_STREQ("(bc)", whole);
    std::free(inner);
    std::free(whole);
    // Empty brackets give null rather than an empty string, the same answer as for a missing
    // closing bracket.
    EXPECT_EQ(nullptr, BracketStr("a()d", 2, 1));
    EXPECT_EQ(nullptr, BracketStr("a(bc", 2, 1));
}
