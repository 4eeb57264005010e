// Element name splitting: one table per rule, the cases where the rules part ways side by side.
#include <gtest/gtest.h>

#include <string>

#include "core/element_names.h"
#include "tests/unit/param_names.h"

namespace {

struct SplitCase {
    const char* ref;
    bool ok;
    const char* name;
    const char* subscript;
};

std::string split_name(const ::testing::TestParamInfo<SplitCase>& info) {
    return moxel_test::param_name(info.index, {moxel_test::text_or(info.param.ref)});
}

using Splitter = bool (*)(const char*, std::string*, std::string*);

void check(Splitter split, const SplitCase& c) {
    std::string name = "untouched", subscript = "untouched";
    ASSERT_EQ(split(c.ref, &name, &subscript), c.ok) << c.ref;
    if (!c.ok) {
        EXPECT_EQ(name, "untouched") << c.ref;  // a refusal leaves the outputs alone
        return;
    }
    EXPECT_EQ(name, c.name) << c.ref;
    EXPECT_EQ(subscript, c.subscript) << c.ref;
}

class MatchedTest : public ::testing::TestWithParam<SplitCase> {};
TEST_P(MatchedTest, Splits) { check(moxelSplitElementMatched, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rule, MatchedTest,
                         ::testing::Values(SplitCase{"a(1)", true, "a", "1"}, SplitCase{"$a(1)", true, "a", "1"},
                                           SplitCase{"a(b(c)d)", true, "a", "b(c)d"},
                                           SplitCase{"a(x)tail)", true, "a", "x"},
                                           SplitCase{"a(b(c)", false, "", ""}, SplitCase{"a()", false, "", ""},
                                           SplitCase{"(x)", false, "", ""}, SplitCase{"$(x)", false, "", ""},
                                           SplitCase{"plain", false, "", ""}, SplitCase{"a(", false, "", ""}));

TEST(ElementNames, MatchedRefusesNull) {
    std::string name, subscript;
    EXPECT_FALSE(moxelSplitElementMatched(nullptr, &name, &subscript));
}

class MatchedMayBeEmptyTest : public ::testing::TestWithParam<SplitCase> {};
TEST_P(MatchedMayBeEmptyTest, Splits) { check(moxelSplitElementMatchedMayBeEmpty, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rule, MatchedMayBeEmptyTest,
                         ::testing::Values(SplitCase{"a()", true, "a", ""}, SplitCase{"$a(k)", true, "a", "k"},
                                           SplitCase{"a((x))", true, "a", "(x)"},
                                           SplitCase{"a(b(c)", false, "", ""}, SplitCase{"(x)", false, "", ""},
                                           SplitCase{"plain", false, "", ""}),
                         split_name);

class ToLastTest : public ::testing::TestWithParam<SplitCase> {};
TEST_P(ToLastTest, Splits) { check(moxelSplitElementToLast, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rule, ToLastTest,
                         ::testing::Values(SplitCase{"a(1)", true, "a", "1"},
                                           SplitCase{"a(x)tail)", true, "a", "x)tail"},
                                           SplitCase{"a(b(c)", true, "a", "b(c"}, SplitCase{"(x)", true, "", "x"},
                                           SplitCase{"$a(1)", true, "$a", "1"}, SplitCase{"a(1)z", true, "a", "1"},
                                           SplitCase{"a()", false, "", ""}, SplitCase{"a(1", false, "", ""},
                                           SplitCase{"plain", false, "", ""}),
                         split_name);

class WholeTest : public ::testing::TestWithParam<SplitCase> {};
TEST_P(WholeTest, Splits) { check(moxelSplitElementWhole, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rule, WholeTest,
                         ::testing::Values(SplitCase{"a(1)", true, "a", "1"},
                                           SplitCase{"a(x)y)", true, "a", "x)y"},
                                           SplitCase{"a((1))", true, "a", "(1)"},
                                           SplitCase{"a(1)z", false, "", ""}, SplitCase{"a()", false, "", ""},
                                           SplitCase{"(x)", false, "", ""}, SplitCase{"a)", false, "", ""},
                                           SplitCase{"plain", false, "", ""}),
                         split_name);

}  // namespace
