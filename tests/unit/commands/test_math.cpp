// The math, cast, truth-value and random-number commands where a script cannot see the point:
// results left alone by failures, the value limit, foreign command words, and which generator
// srand seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "commands/casts.h"
#include "commands/truth_random.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/random.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

class MathCommands : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        keep(g_verbose, 0);
        keep(g_moxel_value_limit);
    }
    // The result, a variable's value it stands for read out.
    std::string result() override {
        moxelResolveResult(&interp);
        return InterpFixture::result();
    }
};

// ---- A failing command leaves the result as it stood ----------------------------------------------

struct FailureCase {
    const char* script;
    int code;
    const char* message;  // the start of ::errorMsg; "" when the failure reports nothing
};

class FailureKeepsResult : public MathCommands, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureKeepsResult, ReportsAndKeepsTheResult) {
    const FailureCase& c = GetParam();
    ASSERT_EQ(MOXEL_OK, eval("set ::errorMsg {}"));
    EXPECT_EQ(c.code, eval(std::string("setresult kept; ") + c.script));
    EXPECT_EQ("kept", result());
    EXPECT_EQ(0u, error_msg().rfind(c.message, 0)) << error_msg();
}

const FailureCase kFailures[] = {
    {"mode 1 2 3", 1, "mode: Series has no mode at level 0 in root"},
    {"min 1 &z", 1, "min: Unknown type &z at level 0"},
    {"fmod 7 0", 1, "fmod: Division by zero at level 0"},
    {"hextoint 1ffffffffffffffff", 1, "hextoint: Overflow in '1ffffffffffffffff'"},
    {"fib 94", 1, "fib: 94 Overflow at level 0"},
    {"round 1 -1", 1, "round: Invalid argument '-1'"},
    {"bit invert &x", 1, "bit: Unknown type &x"},
    {"bit flip 1", 1, ""},
    {"int &q", 1, "int: Unknown type &q"},
    {"chr 256", 1, "chr: Overflow in '256'"},
    {"rnd &q 1", 1, "rnd: Unknown type &q"},
    {"rnd64 1 &q", 1, "rnd64: Unknown type &q"},
    {"fraction 1 2", 6, ""},
    {"rndseq 1", 6, ""},
};

INSTANTIATE_TEST_SUITE_P(Math, FailureKeepsResult, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return moxel_test::param_name(info.index, {info.param.script});
                         });

// Commands that set no result on purpose.
TEST_F(MathCommands, SilentPathsKeepTheResult) {
    EXPECT_EQ(MOXEL_OK, eval("setresult kept; srand 3"));
    EXPECT_EQ("kept", result());
    EXPECT_EQ(MOXEL_OK, eval("setresult kept; is_mod 10 0 {set x 1}"));
    EXPECT_EQ("kept", result());
}

// ---- Long results and the value limit -----------------------------------------------------------

TEST_F(MathCommands, LongRealsAreWholeAndWithinTheLimit) {
    // 1e300 printed in full: 301 digits, never cut to the 42-character field.
    ASSERT_EQ(MOXEL_OK, eval("integral 1e300"));
    EXPECT_EQ(301u, result().size());
    ASSERT_EQ(MOXEL_OK, eval("round 0.5 5000"));
    EXPECT_EQ(5002u, result().size());
    EXPECT_EQ(0u, result().rfind("0.5000", 0));

    g_moxel_value_limit = 1000;
    EXPECT_EQ(MOXEL_ERROR, eval("setresult kept; round 0.5 5000"));
    EXPECT_EQ("kept", result());
    EXPECT_NE(std::string::npos, error_msg().find("Value too long")) << error_msg();
}

// ---- Handlers under words of their own (alias, rename) ----------------------------------------------

TEST_F(MathCommands, ForeignWords) {
    ASSERT_EQ(MOXEL_OK, moxelRegisterCommand(&interp, "mycast", moxelCommandTypeCast, nullptr, 0));
    ASSERT_EQ(MOXEL_OK, moxelRegisterCommand(&interp, "pack", moxelCommandMkn, nullptr, 0));
    ASSERT_EQ(MOXEL_OK, moxelRegisterCommand(&interp, "UCHAR", moxelCommandTypeCast, nullptr, 0));
    // A cast under another name gives the value text unchanged; the type words ignore case.
    EXPECT_EQ(MOXEL_OK, eval("mycast 300x"));
    EXPECT_EQ("300x", result());
    EXPECT_EQ(MOXEL_OK, eval("UCHAR 300"));
    EXPECT_EQ("44", result());
    EXPECT_EQ(MOXEL_ERROR, eval("setresult kept; pack 12"));
    EXPECT_EQ("kept", result());
    EXPECT_EQ(0u, error_msg().rfind("Error in: pack 12 at level 0", 0)) << error_msg();
}

// ---- Generators ---------------------------------------------------------------------------------

// srand seeds the run-time generator (its LCG sequence starts from the seed) and leaves the
// Mersenne Twister where it was.
TEST_F(MathCommands, SrandSeedsTheRunTimeGeneratorOnly) {
    mt_init_genrand(4357);
    uint32_t first = mt_genrand();
    uint32_t second = mt_genrand();
    mt_init_genrand(4357);
    EXPECT_EQ(first, mt_genrand());
    ASSERT_EQ(MOXEL_OK, eval("srand 5"));
    EXPECT_EQ(second, mt_genrand());
    uint32_t state = 5;
    for (int i = 0; i < 4; ++i) {
        state = state * 214013u + 2531011u;
        EXPECT_EQ(static_cast<int>((state >> 16) & 0x7FFF), crt_rand());
    }
}

// rnd, rnd64 and rndseq draw from the Mersenne Twister: the same seed, the same numbers.
TEST_F(MathCommands, DrawsFollowTheMersenneTwister) {
    auto draws = [&] {
        // rndseq remembers its last number: the same one before each run.
        EXPECT_EQ(MOXEL_OK, eval("rndseq 5 5"));
        std::string out;
        for (const char* cmd : {"rnd 1 1000000", "rnd64 5 9000000000000", "rndseq 1 1000000", "lrand {a b c d e f}"}) {
            EXPECT_EQ(MOXEL_OK, eval(cmd));
            out += result() + " ";
        }
        return out;
    };
    mt_init_genrand(99);
    std::string a = draws();
    mt_init_genrand(99);
    crt_srand(12345);  // the other generator changes nothing here
    EXPECT_EQ(a, draws());
}

TEST(RandomInRange64, StaysInRangeAndReachesBothEnds) {
    mt_init_genrand(7);
    const int64_t lows[] = {0, 5000000000, INT64_MAX - 1, 0};
    const int64_t highs[] = {1, 5000000001, INT64_MAX, INT64_MAX};
    for (size_t k = 0; k < 4; ++k) {
        bool low_seen = false, high_seen = false;
        for (int i = 0; i < 200; ++i) {
            int64_t v = moxelRandomInRange64(lows[k], highs[k]);
            ASSERT_GE(v, lows[k]);
            ASSERT_LE(v, highs[k]);
            low_seen = low_seen || v == lows[k];
            high_seen = high_seen || v == highs[k];
        }
        if (highs[k] - lows[k] == 1) {
            EXPECT_TRUE(low_seen && high_seen) << k;
        }
    }
    // Reversed bounds are put in order.
    int64_t v = moxelRandomInRange64(10, 3);
    EXPECT_GE(v, 3);
    EXPECT_LE(v, 10);
}

}  // namespace
