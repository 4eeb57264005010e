// Structs: the packed layout against python3's struct module, the field-list reader, the table of
// live blocks over a struct's life, and creates that fail leaving nothing behind.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/list_text.h"
#include "commands/structs.h"
#include "core/live_blocks.h"
#include "core/vars.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

// Runs the command through the shell and gathers its standard output in chunks of up to 255
// characters, so the length of the output is not limited. Line ends at the tail are cut, which
// lets the text be compared with a string built in the test. The exit status is dropped: an empty
// answer is the only sign of failure, whether the pipe did not open or the program printed
// nothing.
std::string command_output(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Two lowercase digits per byte, the form of python's bytes.hex(). The buffer holds the two digits
// and the ending zero.
std::string hex_of(const unsigned char* bytes, size_t n) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

class StructTest : public moxel_test::InterpFixture {
protected:
    // A struct's root variable holds the address of its block as decimal text. The answer is 0
    // when the variable or its value is missing, so callers check for 0 before they read memory
    // through it.
    uintptr_t block(const char* name) {
        moxelVar* root = moxelGetVar(&interp, name, -1);
        return root && root->value ? static_cast<uintptr_t>(strtoull(root->value, nullptr, 10)) : 0;
    }
};

// Fields of 4, 2, 1 and 8 bytes follow each other without padding, values stored little-endian:
// what python3 packs with '<ihbq'.
TEST_F(StructTest, TheLayoutIsPackedAsPythonPacksIt) {
    // Python answers "feffffff341241efcdab8967452301 4 6 7 15": -2 in four bytes, 4660 (0x1234) as
    // 3412, 65 as 41, then the eight bytes of 0x0123456789ABCDEF from the lowest up. The four
    // numbers are the offsets of h, b and q and the whole size.
    std::string oracle = command_output(
        "python3 -c \"import struct; print(struct.pack('<ihbq', -2, 4660, 65, 81985529216486895).hex(), "
        "struct.calcsize('<i'), struct.calcsize('<ih'), struct.calcsize('<ihb'), struct.calcsize('<ihbq'))\" "
        "2>/dev/null");
    if (oracle.empty()) GTEST_SKIP() << "python3 not available";
    ASSERT_EQ(eval("struct s {i 4 h 2 b 1 q 8}"), MOXEL_OK);
    ASSERT_EQ(eval("setb s.i -2 -value; setb s.h 4660 2 -value; setb s.b 65 1 -value"), MOXEL_OK);
    ASSERT_EQ(eval("setb s.q 0x0123456789ABCDEF 8 -value"), MOXEL_OK);
    uintptr_t base = block("s");
    ASSERT_NE(base, 0u);
    std::string offsets;
    // With -value the list holds the fields' addresses in decimal. Taking base from the last three
    // should give " 4 6 7", and the size then adds " 15", in the spacing python prints.
    std::string addresses = answer("struct elements s -value");
    char** words = nullptr;
    int n = moxelSplitList(addresses.c_str(), &words, 0);
    ASSERT_EQ(n, 4);
    // The offsets of the fields after the first, then the size: python's sizes of the prefixes.
    for (int i = 1; i < n; ++i)
        offsets += " " + std::to_string(strtoull(words[i], nullptr, 10) - base);
    free_string_array(&words, n);
    offsets += " " + answer("struct size s");
    // Reads the struct's memory directly, 4 + 2 + 1 + 8 = 15 bytes, so s must still exist here.
    EXPECT_EQ(hex_of(reinterpret_cast<const unsigned char*>(base), 15) + offsets, oracle);
}

struct FieldCase {
    const char* label;
    const char* text;
    // The expected field texts in order, each with its blanks reduced to one space and its braces
    // gone.
    std::vector<std::string> want;
};

class FieldHelper : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldHelper, ReadsTheFieldTexts) {
    char** out = nullptr;
    int n = moxelStructFieldHelper(GetParam().text, &out);
    // The strings are copied before the array is released. For the empty text the count is 0 and
    // the range is empty, which holds even if out is still null.
    std::vector<std::string> got(out, out + n);
    free_string_array(&out, n);
    EXPECT_EQ(got, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldHelper,
    ::testing::Values(FieldCase{"pairs on one line", "a 4 b 8", {"a 4", "b 8"}},
                      FieldCase{"one per line", "a 4\nb 8", {"a 4", "b 8"}},
                      FieldCase{"brace groups", "{a 4} {b 8}", {"a 4", "b 8"}},
                      FieldCase{"tabs and runs of blanks", "a\t4   b  8", {"a 4", "b 8"}},
                      FieldCase{"odd tokens one field", "a 4 b", {"a 4 b"}},
                      FieldCase{"a lone pair", "a 4", {"a 4"}},
                      FieldCase{"nothing", "", {}}),
    [](const ::testing::TestParamInfo<FieldCase>& info) {
        // The labels contain spaces, which gtest does not accept in test names, so the helper
        // builds the name from the index and the label.
        return moxel_test::param_name(info.index, {info.param.label});
    });

TEST_F(StructTest, ABlockIsLiveExactlyWhileItsStructExists) {
    // Counts are compared with this starting value, so blocks that were already live do not
    // matter.
    size_t before = moxelLiveBlockCount();
    ASSERT_EQ(eval("struct s 16 {a 4}"), MOXEL_OK);
    uintptr_t base = block("s");
    size_t size = 0;
    EXPECT_EQ(moxelLiveBlockAt(base, &size), MOXEL_BLOCK_STRUCT);
    // The size given in the command counts, not the sum of the fields: the only field takes 4 of
    // the 16 bytes.
    EXPECT_EQ(size, 16u);
    ASSERT_EQ(eval("new s t"), MOXEL_OK);
    EXPECT_EQ(moxelLiveBlockCount(), before + 2);
    ASSERT_EQ(eval("struct unset s"), MOXEL_OK);
    // From here base is only a number to look up; the memory behind it must not be read any more.
    EXPECT_EQ(moxelLiveBlockAt(base, nullptr), MOXEL_BLOCK_NONE);
    // A plain unset of the root variable has to release the block just as "struct unset" does.
    ASSERT_EQ(eval("unset t"), MOXEL_OK);
    EXPECT_EQ(moxelLiveBlockCount(), before);
    // A procedure's struct goes with its frame; clear takes the global ones.
    ASSERT_EQ(eval("proc p {} { struct local {a 4}; return [struct size local] }; p"), MOXEL_OK);
    EXPECT_EQ(moxelLiveBlockCount(), before);
    ASSERT_EQ(eval("struct g {a 4}; clear"), MOXEL_OK);
    EXPECT_EQ(moxelGetVar(&interp, "g", -1), nullptr);
    EXPECT_EQ(moxelLiveBlockCount(), before);
}

TEST_F(StructTest, AFailedCreateLeavesNothingBehind) {
    size_t before = moxelLiveBlockCount();
    // An ordinary variable takes the name of the third field, so the first script below fails with
    // a and b listed ahead of the clash. It must survive every failed create.
    ASSERT_EQ(eval("set s.c taken"), MOXEL_OK);
    // In turn: a field name already in use, a duplicate field, 8 bytes of fields in a struct of 4,
    // lengths whose sum of 2147483648 is one more than a signed 32-bit int holds, and -init
    // without its value.
    for (const char* script : {"struct s {a 4 b 4 c 4}", "struct s {a 4 a 4}", "struct s 4 {a 4 b 4}",
                               "struct s {a 2147483647 b 1}", "struct create s {a 4} -init"}) {
        EXPECT_NE(eval(script), MOXEL_OK) << script;
        EXPECT_EQ(moxelGetVar(&interp, "s", -1), nullptr) << script;
        EXPECT_EQ(moxelGetVar(&interp, "s.a", -1), nullptr) << script;
        EXPECT_EQ(moxelLiveBlockCount(), before) << script;
    }
    EXPECT_EQ(var("s.c"), "taken");
    // The routine itself checks the layout it is given.
    char field[] = "a 8";
    char* fields[] = {field};
    // Called without the command in front of it: a field of 8 bytes does not fit a size of 4, and
    // the failure is reported as address 0.
    EXPECT_EQ(moxelStructCreate(&interp, "r", 4, 1, fields, nullptr), 0u);
    EXPECT_EQ(moxelGetVar(&interp, "r", -1), nullptr);
    EXPECT_EQ(moxelLiveBlockCount(), before);
}

TEST_F(StructTest, CreateAnswersTheBlockAndFillsFromInit) {
    // The middle entry has no length and is passed over without failing the create, and a tab
    // separates name and length as well as a space does.
    char a[] = "a 3", skip[] = "nolength", b[] = "b\t2";
    char* fields[] = {a, skip, b};
    uintptr_t base = moxelStructCreate(&interp, "s", 8, 3, fields, "xyz");
    ASSERT_NE(base, 0u);
    EXPECT_EQ(base, block("s"));
    EXPECT_EQ(answer("struct elements s"), "s.a s.b ");
    // Each field is filled from the start of the init text: a takes "xyz", b takes "xy", and the 3
    // bytes after them stay zero. The explicit length 8 keeps those zeros in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base), 8), std::string("xyzxy\0\0\0", 8));
    // No zero byte follows a's three bytes, so a read that ran on to the next zero would answer
    // "xyzxy". The field's length has to end it.
    EXPECT_EQ(answer("-> s.a"), "xyz");
    EXPECT_EQ(answer("-> s.b"), "xy");
}

}  // namespace
