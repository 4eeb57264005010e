// The reader of "$..." references that expr, let and switch share: how far a reference reaches,
// what it reads, and that it reads what a word of a command reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/arrays.h"
#include "core/list_text.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/var_commands.h"
#include "core/vars.h"
#include "tests/unit/interp_fixture.h"

namespace {

int command_two(moxelInterp* interp, int, char**, void*) {
    moxelSetResult(interp, "2", 0);
    return MOXEL_OK;
}

int command_fail(moxelInterp* interp, int, char**, void*) {
    moxelReportError(interp, "fail: on purpose\r\n");
    return MOXEL_ERROR;
}

class VarRefs : public moxel_test::InterpFixture {
protected:
    VarRefs() : InterpFixture(Words::none) {}
    void SetUp() override {
        InterpFixture::SetUp();
        moxelInstallVarHooks();
        moxelRegisterCommand(&interp, "set", moxelCommandSet, nullptr, 0);
        moxelRegisterCommand(&interp, "two", command_two, nullptr, 0);
        moxelRegisterCommand(&interp, "fail", command_fail, nullptr, 0);
        const char* setup[] = {"set i 2",          "set j 3",        "set a(2) twenty", "set a(2,3) pair",
                               "set {a(2 3)} blank", "set b(2) 2",   "set p(1) i",      "set y {[fail]}",
                               "set {a([fail])} data", "set empty {}", "set name a"};
        for (const char* s : setup) ASSERT_EQ(eval(s), MOXEL_OK) << s;
    }

    // What moxelSubstVarRef gives: the value, or "<status N>".
    std::string read(const char* ref, uint16_t report = 1) {
        char* value = nullptr;
        int status = moxelSubstVarRef(&interp, ref, strlen(ref), &value, report);
        std::string out = status == 0 && value ? std::string(value) : "<status " + std::to_string(status) + ">";
        if (status != 0) {
            EXPECT_EQ(value, nullptr) << ref;
        }
        free(value);
        return out;
    }
    // What a word of a command reads for the same text.
    std::string word(const char* ref) {
        if (eval(std::string("set _ ") + ref) != MOXEL_OK) return "<error>";
        return result();
    }
};

TEST(VarRefLength, ReachesAsFarAsTheTokenizer) {
    struct Case {
        const char* text;
        size_t want;
    };
    const Case cases[] = {
        {"$x", 2},          {"$x+1", 2},          {"$x.y z", 4},       {"$::x-1", 4},
        {"$a(1)", 5},       {"$a($i)+2", 6},      {"$a($b($i)) ", 10}, {"$a([f $i])", 10},
        {"$a($i $j)", 9},   {"${a b}(1)x", 9},    {"$$p", 3},          {"$$p(1)", 6},
        {"$a(", 2},         {"$", 0},             {"$ x", 0},          {"$(x)", 0},
        {"${unclosed", 0},  {"$+", 0},            {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(moxelVarRefLength(c.text, strlen(c.text)), c.want) << c.text;
    // The length given is the end, wherever the terminator is.
    EXPECT_EQ(moxelVarRefLength("$abc(1)", 3), 3u);
}

TEST_F(VarRefs, ReadsEveryFormAsAWordDoes) {
    struct Case {
        const char* ref;
        const char* want;
    };
    const Case cases[] = {
        {"$i", "2"},           {"$a(2)", "twenty"},   {"$a($i)", "twenty"},  {"$a($i,$j)", "pair"},
        {"$a([two])", "twenty"}, {"$::a($i)", "twenty"}, {"$a($b($i))", "twenty"}, {"$a($i $j)", "blank"},
        {"$a( $i )", "twenty"}, {"$$p(1)", "2"},       {"${i}", "2"},
        {"$a($y)", "data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.ref), c.want) << c.ref;
        EXPECT_EQ(word(c.ref), c.want) << c.ref;
    }
    // A braced name with a subscript is the element of the array of that name.
    EXPECT_EQ(read("${a}($i)"), "twenty");
}

TEST_F(VarRefs, SubscriptValuesStayData) {
    // y holds "[fail]": as a key it is only text, and fail never runs.
    ASSERT_EQ(moxelEval(&interp, "set {a([fail],3)} both", 0), MOXEL_OK);
    moxelSetVar(&interp, "::errorMsg", "");
    EXPECT_EQ(read("$a($y)"), "data");
    EXPECT_EQ(read("$a($y,$j)"), "both");
    EXPECT_EQ(error_msg(), "");
}

TEST_F(VarRefs, FailuresAndWhatIsReported) {
    struct Case {
        const char* ref;
        int status;
        bool reported;  // with report set
    };
    const Case cases[] = {
        {"$nosuch", 1, false},     // the caller words a plain name
        {"$a(9)", 1, true},        // no such element
        {"$a($empty)", 1, true},   // an empty key
        {"$nosuch($i)", 1, true},  // no such array
        {"$$p(9)", 1, true},
        {"${nosuch}", 1, true},
        {"$a([fail])", 2, true},   // the subscript's command failed
        {"$a($nosuch)", 2, true},
        {"not a ref", 2, false},
        {"$i+1", 2, false},        // more than one reference
    };
    for (const Case& c : cases) {
        for (uint16_t report : {uint16_t(0), uint16_t(1)}) {
            moxelSetVar(&interp, "::errorMsg", "");
            EXPECT_EQ(read(c.ref, report), "<status " + std::to_string(c.status) + ">") << c.ref;
            // A failing part of the subscript reports itself even when the reader is quiet.
            bool own_report = c.status == 2 && c.reported;
            EXPECT_EQ(!error_msg().empty(), report ? c.reported : own_report) << c.ref << " report " << report;
        }
    }
}

TEST_F(VarRefs, ElementFollowsItsSubscript) {
    for (int k = 0; k < 5; ++k) {
        std::string script = "set sq(" + std::to_string(k) + ") " + std::to_string(k * k);
        ASSERT_EQ(moxelEval(&interp, script.c_str(), 0), MOXEL_OK);
    }
    for (int k : {3, 0, 4, 4, 1}) {
        moxelSetVar(&interp, "k", std::to_string(k).c_str());
        EXPECT_EQ(read("$sq($k)"), std::to_string(k * k));
    }
}

TEST_F(VarRefs, SubscriptKeys) {
    struct Case {
        const char* sub;
        int status;
        const char* want;
    };
    const Case cases[] = {
        {"k", 0, "k"},       {"  $i\t", 0, "2"},  {"a\\ b", 0, "a b"}, {"$i,$j", 0, "2,3"},
        {"[two]x", 0, "2x"}, {"$y", 0, "[fail]"}, {"", 1, nullptr},    {"  ", 1, nullptr},
        {"$empty", 1, nullptr}, {"[fail]", 2, nullptr},
    };
    for (const Case& c : cases) {
        char* key = nullptr;
        EXPECT_EQ(moxelSubstSubscript(&interp, c.sub, strlen(c.sub), &key, 0), c.status) << c.sub;
        if (c.want) {
            ASSERT_NE(key, nullptr) << c.sub;
            EXPECT_STREQ(key, c.want) << c.sub;
        } else {
            EXPECT_EQ(key, nullptr) << c.sub;
        }
        free(key);
    }
}

}  // namespace
