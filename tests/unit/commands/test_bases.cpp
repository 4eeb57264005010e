// The number-base commands' integer reading, and the generated texts stored as binary values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/bases.h"
#include "core/errors.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Decimal reading skips leading blanks and stops at the first character that is no digit, so "
// -12abc" gives -12. Octal stops the same way: "0o178" reads 17 in octal, which is 15. Hex and
// binary must be digits to the end, so "0xfg" and "0b102" are refused.
TEST(IntegerArg, PrefixesWidthsAndFailures) {
    struct Case {
        const char* text;
        bool readable;
        int64_t value;
    } cases[] = {
        {"255", true, 255},
        {"  -12abc", true, -12},
        {"4294967295", true, 4294967295LL},
        {"18446744073709551615", true, -1},  // decimal wraps at 64 bits
        {"0xff", true, 255},
        {"&HFF", true, 255},
        {"0xFFFFFFFF", true, -1},  // 32 bits, sign-widened
        {"0x80000000", true, INT64_C(-2147483648)},
        {"0x123456789", false, 0},  // more than a 32-bit reader takes
        {"0x", false, 0},
        {"0xfg", false, 0},
        {"0b101", true, 5},
        {"&b11111111111111111111111111111111", true, -1},
        {"0b102", false, 0},
        {"0b", false, 0},
        {"0o17", true, 15},
        {"0o178", true, 15},
        {"0o9", false, 0},
        {"0O17", true, 0},  // only a lower-case o marks octal: a decimal 0 that stops at the O
        {"", false, 0},
        {"-", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 12345 is no row's expected value, so a reader that returns true without storing fails
        // the comparison below.
        int64_t v = 12345;
        EXPECT_EQ(c.readable, moxelReadIntegerArg(c.text, &v));
        // A refused text says nothing about v, so its content is not checked then.
        if (c.readable) {
            EXPECT_EQ(c.value, v);
        }
    }
}

class GeneratedTextTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        keep(g_verbose, 0);
        // Handed to keep() because LengthsPastTheLimitAreRefused assigns a much smaller limit.
        keep(g_moxel_value_limit);
    }
};

TEST_F(GeneratedTextTest, RandomBytesKeepTheirSize) {
    ASSERT_EQ(MOXEL_OK, run({"randomstr", "2000", "5", "-var", "v"}));
    moxelVar* var = moxelGetVar(&interp, "v", -1);
    ASSERT_NE(nullptr, var);
    EXPECT_EQ(2000, var->size);
    // 2000 bytes drawn from 0..255: some are 0, and they count.
    EXPECT_LT(std::strlen(var->value), 2000u);
    // A length of 0 must replace the 2000 bytes of the first run, not leave them in place.
    ASSERT_EQ(MOXEL_OK, run({"randomstr", "0", "5", "-var", "v", "-nocomplain"}));
    EXPECT_EQ(0, moxelGetVar(&interp, "v", -1)->size);
}

TEST_F(GeneratedTextTest, MakestrKeepsABinaryValueWhole) {
    // The NUL sits in the middle, so code that took the value for a C string would see only "x".
    const char bytes[] = {'x', '\0', 'y'};
    ASSERT_EQ(0, moxelSetVarBinary(&interp, "b", bytes, 3));
    ASSERT_EQ(MOXEL_OK, run({"makestr", "8", "NUL", "b"}));
    moxelVar* var = moxelGetVar(&interp, "b", -1);
    ASSERT_NE(nullptr, var);
    EXPECT_EQ(8, var->size);  // the size follows the new bytes: nothing reads past them
    EXPECT_EQ(0, std::memcmp(var->value, std::string(8, '\0').data(), 8));
    // A text fill leaves size at 0, so the length of "zz" comes from its terminator. Only the NUL
    // fill above reports its length through size.
    ASSERT_EQ(0, moxelSetVar(&interp, "t", "abcdef"));
    ASSERT_EQ(MOXEL_OK, run({"makestr", "2", "z", "t"}));
    EXPECT_STREQ("zz", moxelGetVar(&interp, "t", -1)->value);
    EXPECT_EQ(0, moxelGetVar(&interp, "t", -1)->size);
}

TEST_F(GeneratedTextTest, LengthsPastTheLimitAreRefused) {
    // The limit itself is allowed: 1000 passes and 1001 is the first length refused.
    g_moxel_value_limit = 1000;
    EXPECT_EQ(MOXEL_ERROR, run({"makestr", "1001"}));
    EXPECT_EQ(MOXEL_ERROR, run({"randomstr", "1001"}));
    EXPECT_EQ(MOXEL_OK, run({"makestr", "1000"}));
}

}  // namespace
