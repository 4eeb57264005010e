// The pointer commands' number literals and their checks on memory: reads never fault, writes
// reach only objects the interpreter handed out.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/pointers.h"
#include "core/vars.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

struct LiteralCase {
    const char* text;
    int kind;
    int64_t value;
    int bytes;
};

class NumberLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(NumberLiteral, KindValueAndBytes) {
    const LiteralCase& c = GetParam();
    int64_t value = -1;
    int bytes = -1;
    EXPECT_EQ(moxelParseNumberLiteral(c.text, &value, &bytes), c.kind);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(bytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberLiteral,
    ::testing::Values(
        // Two hex digits span one byte, raised by one as no multiple of 8; four digits three.
        LiteralCase{"0x41", MOXEL_LITERAL_HEX, 0x41, 2}, LiteralCase{"0XABCD", MOXEL_LITERAL_HEX, 0xABCD, 3},
        LiteralCase{"&hff", MOXEL_LITERAL_HEX, 255, 2}, LiteralCase{"0x4142434445464748", MOXEL_LITERAL_HEX,
                                                                      0x4142434445464748, 8},
        LiteralCase{"0x7", MOXEL_LITERAL_HEX, 7, 0}, LiteralCase{"0b01000001", MOXEL_LITERAL_BINARY, 65, 2},
        LiteralCase{"&B101", MOXEL_LITERAL_BINARY, 5, 0}, LiteralCase{"0o777", MOXEL_LITERAL_OCTAL_O, 511, 2},
        LiteralCase{"Oo17", MOXEL_LITERAL_OCTAL_O, 15, 0}, LiteralCase{"017", MOXEL_LITERAL_OCTAL, 15, 0},
        LiteralCase{"0", MOXEL_LITERAL_OCTAL, 0, 0}, LiteralCase{"65", MOXEL_LITERAL_DECIMAL, 65, 0},
        LiteralCase{"-5", MOXEL_LITERAL_DECIMAL, -5, 0}, LiteralCase{"1.5", MOXEL_LITERAL_DECIMAL, 1, 0},
        // A wrapping value, never undefined.
        LiteralCase{"0x1FFFFFFFFFFFFFFFF", MOXEL_LITERAL_HEX, -1, 8},
        LiteralCase{"0xZZ", MOXEL_LITERAL_NONE, 0, 0}, LiteralCase{"09", MOXEL_LITERAL_DECIMAL, 9, 0},
        LiteralCase{"abc", MOXEL_LITERAL_NONE, 0, 0}, LiteralCase{"", MOXEL_LITERAL_NONE, 0, 0}),
    [](const ::testing::TestParamInfo<LiteralCase>& info) {
        return moxel_test::param_name(info.index, {info.param.text});
    });

// Two pages: the first readable and writable, the second neither.
class GuardedPages {
public:
    GuardedPages() {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, page_ * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        if (base_) mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardedPages() {
        if (base_) munmap(base_, page_ * 2);
    }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;
    char* base() const { return base_; }
    char* guard() const { return base_ + page_; }

private:
    size_t page_ = 0;
    char* base_ = nullptr;
};

std::string number(const void* p) {
    char text[32];
    snprintf(text, sizeof text, "%" PRIdPTR, reinterpret_cast<intptr_t>(p));
    return text;
}

TEST(ReadTextAt, StopsAtTheTerminatorTheLimitOrUnreadableMemory) {
    GuardedPages pages;
    ASSERT_NE(pages.base(), nullptr);
    char* text = nullptr;
    size_t n = 0;
    strcpy(pages.base(), "hello");
    ASSERT_TRUE(moxelReadTextAt(reinterpret_cast<uintptr_t>(pages.base()), 100, &text, &n));
    EXPECT_EQ(std::string(text, n), "hello");
    free(text);
    ASSERT_TRUE(moxelReadTextAt(reinterpret_cast<uintptr_t>(pages.base()), 3, &text, &n));
    EXPECT_EQ(std::string(text, n), "hel");
    free(text);
    // A text without a terminator before the guard page ends there.
    memcpy(pages.guard() - 4, "tail", 4);
    ASSERT_TRUE(moxelReadTextAt(reinterpret_cast<uintptr_t>(pages.guard() - 4), 100, &text, &n));
    EXPECT_EQ(std::string(text, n), "tail");
    free(text);
    EXPECT_FALSE(moxelReadTextAt(reinterpret_cast<uintptr_t>(pages.guard()), 100, &text, &n));
    EXPECT_EQ(text, nullptr);
    EXPECT_FALSE(moxelReadTextAt(0, 100, &text, &n));
}

class PointerTest : public moxel_test::InterpFixture {};

TEST_F(PointerTest, ReadsOfUnreadableMemoryAreReportedNotFaults) {
    GuardedPages pages;
    ASSERT_NE(pages.base(), nullptr);
    std::string guard = number(pages.guard());
    EXPECT_EQ(eval("ofaddress " + guard), MOXEL_ERROR);
    EXPECT_EQ(eval("ofaddressb " + guard), MOXEL_ERROR);
    // A pointer stored in readable memory that points at the guard page.
    char* at_guard = pages.guard();
    memcpy(pages.base(), &at_guard, sizeof at_guard);
    EXPECT_EQ(eval("ofaddress " + number(pages.base())), MOXEL_ERROR);
    EXPECT_EQ(eval("struct copy nothing " + guard), MOXEL_ERROR);
    ASSERT_EQ(eval("struct s {a 8}"), MOXEL_OK);
    EXPECT_EQ(eval("struct copy s " + guard), MOXEL_ERROR);
    EXPECT_EQ(eval("struct copy s " + number(pages.guard() - 4)), MOXEL_ERROR);
}

// A member whose address was turned to memory the interpreter never handed out: every command
// that writes or reads through it refuses, and the memory stays as it was.
TEST_F(PointerTest, WritesGoOnlyIntoLiveObjects) {
    char outside[16];
    memset(outside, 'o', sizeof outside);
    ASSERT_EQ(eval("struct s {a 4}"), MOXEL_OK);
    moxelVar* member = moxelGetVar(&interp, "s.a", -1);
    ASSERT_NE(member, nullptr);
    std::string kept = member->value;
    std::string away = number(outside);
    free(member->value);
    member->value = moxelCopyText(away.c_str());
    EXPECT_EQ(eval("setb s.a 65 1 -value"), MOXEL_ERROR);
    EXPECT_EQ(eval("setb s.a text -value"), MOXEL_ERROR);
    EXPECT_EQ(eval("=> s.a xyz"), MOXEL_ERROR);
    EXPECT_EQ(eval("struct clear s.a"), MOXEL_ERROR);
    EXPECT_EQ(eval("-> s.a"), MOXEL_ERROR);
    for (char c : outside) EXPECT_EQ(c, 'o');
    free(member->value);
    member->value = moxelCopyText(kept.c_str());
    // Back inside its block, the member takes the byte.
    ASSERT_EQ(eval("setb s.a 65 1 -value"), MOXEL_OK);
    EXPECT_EQ(answer("-> s.a"), "A");
}

TEST_F(PointerTest, SetbWritesAVariablesBytesNeverPastItsText) {
    ASSERT_EQ(eval("set n 65"), MOXEL_OK);
    moxelVar* n = moxelGetVar(&interp, "n", -1);
    const char* text = n->value;
    // Eight bytes asked for a two-byte text: two are written, the terminator stays.
    ASSERT_EQ(eval("setb p n 8"), MOXEL_OK);
    EXPECT_EQ(n->value, text);
    EXPECT_EQ(text[0], 'A');
    EXPECT_EQ(text[1], '\0');
    EXPECT_EQ(text[2], '\0');
    EXPECT_EQ(var("p"), number(text));
    // The pointer's address is a live value: a literal write through it lands there.
    ASSERT_EQ(eval("setb p 0x42 1 -value"), MOXEL_OK);
    EXPECT_EQ(text[0], 'B');
}

}  // namespace
