// Element name splitting: one table per rule, the cases where the rules part ways side by side.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/element_names.h"
#include "tests/unit/param_names.h"

namespace {

// Table-driven checks of the splitters that cut an element reference such as a(1) into a name and
// a subscript. Each SplitCase pairs a reference with the expected answer and parts, and the shared
// check function runs one splitter over one case, so a rule's suite is little more than its table.
// For a refused case the two empty texts are placeholders that are not compared. The closing test
// runs nine splitters over the same words and turns each result into one short string, so that a
// difference between two rules shows as two unequal cells in a row.
struct SplitCase {
    const char* ref;
    bool ok;
    const char* name;
    const char* subscript;
};

// Test names in gtest must be unique and made of letters, digits and underscores, while the
// references hold parentheses and dollar signs, so the text goes through param_name together with
// the case's index.
std::string split_name(const ::testing::TestParamInfo<SplitCase>& info) {
    return moxel_test::param_name(info.index, {moxel_test::text_or(info.param.ref)});
}

using Splitter = bool (*)(const char*, std::string*, std::string*);

// Passes the outputs as fresh strings for each case, so nothing carries over from one case to the
// next.
void check(Splitter split, const SplitCase& c) {
    // The starting text is a value that no case expects, so a splitter that clears or half fills
    // its outputs before refusing is caught.
    std::string name = "untouched", subscript = "untouched";
    // A wrong answer returns from this helper at once, since the outputs then mean nothing and
    // comparing them would only add noise.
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
// The subscript ends where the nesting depth returns to zero. In a(b(c)d) the depth goes 1, 2, 1,
// 0, which gives b(c)d; a(x)tail) stops after x and ignores the rest; a(b(c) ends at depth 1 and
// is refused. A leading dollar sign is not part of the name, so $(x) has an empty name and is
// refused just as (x) is.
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
// Differs from the Matched table in accepting a(), with an empty subscript. An empty name is still
// refused, and only the outer pair is taken off: a((x)) gives (x).
INSTANTIATE_TEST_SUITE_P(Rule, MatchedMayBeEmptyTest,
                         ::testing::Values(SplitCase{"a()", true, "a", ""}, SplitCase{"$a(k)", true, "a", "k"},
                                           SplitCase{"a((x))", true, "a", "(x)"},
                                           SplitCase{"a(b(c)", false, "", ""}, SplitCase{"(x)", false, "", ""},
                                           SplitCase{"plain", false, "", ""}),
                         split_name);

class ToLastTest : public ::testing::TestWithParam<SplitCase> {};
TEST_P(ToLastTest, Splits) { check(moxelSplitElementToLast, GetParam()); }
// The last closing parenthesis in the word ends the subscript and nesting does not count:
// a(x)tail) gives x)tail, and a(b(c) gives b(c. Text after that parenthesis is dropped, as the z
// of a(1)z. An empty name is accepted here and the dollar sign stays in the name, but an empty
// subscript is refused.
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
// The closing parenthesis must be the word's last character, so a(1)z is refused rather than
// shortened. Everything between the first opening one and that last character is the subscript,
// which is why a(x)y) gives x)y. Name and subscript must both be non-empty.
INSTANTIATE_TEST_SUITE_P(Rule, WholeTest,
                         ::testing::Values(SplitCase{"a(1)", true, "a", "1"},
                                           SplitCase{"a(x)y)", true, "a", "x)y"},
                                           SplitCase{"a((1))", true, "a", "(1)"},
                                           SplitCase{"a(1)z", false, "", ""}, SplitCase{"a()", false, "", ""},
                                           SplitCase{"(x)", false, "", ""}, SplitCase{"a)", false, "", ""},
                                           SplitCase{"plain", false, "", ""}),
                         split_name);

// The rules that commands outside the array store use, each case naming its rule.
struct RuleCase {
    // Used only for the test's printed name; the function that runs is the pointer in split, so
    // the two have to be kept in step by hand.
    const char* rule;
    Splitter split;
    SplitCase c;
};

class RuleTest : public ::testing::TestWithParam<RuleCase> {};
TEST_P(RuleTest, Splits) { check(GetParam().split, GetParam().c); }
// In a()x) the first close leaves an empty subscript, and the word is refused instead of trying
// the later one. MatchedOrToEnd needs no close at all: a(x gives x. For FirstCloseOfWord a close
// standing before the opening, as in a)(1), is a refusal. Balanced looks at the whole word but
// returns the first pair: a(x)(y) gives x. The depths of a(x)y)( run 1, 0, -1, 0, so ending at
// zero is not enough; falling below zero refuses too.
INSTANTIATE_TEST_SUITE_P(
    Rule, RuleTest,
    ::testing::Values(RuleCase{"ToFirstClose", moxelSplitElementToFirstClose, {"a(1)", true, "a", "1"}},
                      RuleCase{"ToFirstClose", moxelSplitElementToFirstClose, {"a(1)z", true, "a", "1"}},
                      RuleCase{"ToFirstClose", moxelSplitElementToFirstClose, {"a()x)", false, "", ""}},
                      RuleCase{"ToFirstClose", moxelSplitElementToFirstClose, {"a(1", false, "", ""}},
                      RuleCase{"ToFirstClose", moxelSplitElementToFirstClose, {"plain", false, "", ""}},
                      RuleCase{"MatchedAsWritten", moxelSplitElementMatchedAsWritten, {"a((x))", true, "a", "(x)"}},
                      RuleCase{"MatchedAsWritten", moxelSplitElementMatchedAsWritten, {"a(1)z", true, "a", "1"}},
                      RuleCase{"MatchedAsWritten", moxelSplitElementMatchedAsWritten, {"a(", false, "", ""}},
                      RuleCase{"MatchedAsWritten", moxelSplitElementMatchedAsWritten, {"plain", false, "", ""}},
                      RuleCase{"MatchedOrToEnd", moxelSplitElementMatchedOrToEnd, {"a(", true, "a", ""}},
                      RuleCase{"MatchedOrToEnd", moxelSplitElementMatchedOrToEnd, {"a(1)z", true, "a", "1"}},
                      RuleCase{"MatchedOrToEnd", moxelSplitElementMatchedOrToEnd, {"a(x", true, "a", "x"}},
                      RuleCase{"MatchedOrToEnd", moxelSplitElementMatchedOrToEnd, {"plain", false, "", ""}},
                      RuleCase{"FirstCloseOfWord", moxelSplitElementFirstCloseOfWord, {"a(1)", true, "a", "1"}},
                      RuleCase{"FirstCloseOfWord", moxelSplitElementFirstCloseOfWord, {"a)(1)", false, "", ""}},
                      RuleCase{"FirstCloseOfWord", moxelSplitElementFirstCloseOfWord, {"a(1", false, "", ""}},
                      RuleCase{"FirstCloseOfWord", moxelSplitElementFirstCloseOfWord, {"plain", false, "", ""}},
                      RuleCase{"Balanced", moxelSplitElementBalanced, {"a(x)(y)", true, "a", "x"}},
                      RuleCase{"Balanced", moxelSplitElementBalanced, {"a(x)y", true, "a", "x"}},
                      RuleCase{"Balanced", moxelSplitElementBalanced, {"a(x))", false, "", ""}},
                      RuleCase{"Balanced", moxelSplitElementBalanced, {"a((x)", false, "", ""}},
                      RuleCase{"Balanced", moxelSplitElementBalanced, {"a(x)y)(", false, "", ""}},
                      RuleCase{"Balanced", moxelSplitElementBalanced, {"plain", false, "", ""}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) {
        // The word plain occurs once under each of the five rules, so the rule goes into the name
        // to tell those cases apart in the test output.
        return moxel_test::param_name(info.index, {info.param.rule, info.param.c.ref});
    });

// The length runs up to the first opening parenthesis, or to the end where there is none. Colons
// count, so ::a(1) gives 3, and a closing parenthesis does not stop it, so a)b(c) also gives 3.
// Null counts as an empty name.
TEST(ElementNames, NameLength) {
    const struct {
        const char* ref;
        size_t n;
    } cases[] = {{"a(1)", 1}, {"plain", 5}, {"", 0}, {"(x)", 0}, {"::a(1)", 3}, {"a)b(c)", 3}, {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(moxelElementNameLength(c.ref), c.n) << moxel_test::text_or(c.ref);
}

TEST(ElementNames, SplittersRefuseNull) {
    for (Splitter split : {moxelSplitElementToFirstClose, moxelSplitElementMatchedAsWritten,
                           moxelSplitElementMatchedOrToEnd, moxelSplitElementFirstCloseOfWord, moxelSplitElementBalanced}) {
        std::string name, subscript;
        EXPECT_FALSE(split(nullptr, &name, &subscript));
    }
}

// The words on which the rules part ways, each rule's outcome side by side: "name|subscript",
// or "-" for a refusal.
TEST(ElementNames, RulesSideBySide) {
    // The order of this list is the order of the outcome columns below, because one index walks
    // both.
    const struct {
        const char* rule;
        Splitter split;
    } rules[] = {{"Matched", moxelSplitElementMatched},
                 {"MatchedMayBeEmpty", moxelSplitElementMatchedMayBeEmpty},
                 {"ToLast", moxelSplitElementToLast},
                 {"Whole", moxelSplitElementWhole},
                 {"ToFirstClose", moxelSplitElementToFirstClose},
                 {"MatchedAsWritten", moxelSplitElementMatchedAsWritten},
                 {"MatchedOrToEnd", moxelSplitElementMatchedOrToEnd},
                 {"FirstCloseOfWord", moxelSplitElementFirstCloseOfWord},
                 {"Balanced", moxelSplitElementBalanced}};
    const struct {
        const char* ref;
        // There must be one text for each rule. A missing one would be a null pointer, which must
        // not be compared with a std::string, so a new rule needs a larger array and a new cell in
        // every row.
        const char* outcomes[9];
    } cases[] = {
        //               Matched      MayBeEmpty   ToLast       Whole        FirstClose   AsWritten    OrToEnd      CloseOfWord  Balanced
        {"a()",         {"-",         "a|",        "-",         "-",         "-",         "-",         "a|",        "-",         "a|"}},
        {"$a(1)",       {"a|1",       "a|1",       "$a|1",      "$a|1",      "$a|1",      "$a|1",      "$a|1",      "$a|1",      "$a|1"}},
        {"(x)",         {"-",         "-",         "|x",        "-",         "|x",        "|x",        "-",         "|x",        "|x"}},
        {"a(b(c)d)",    {"a|b(c)d",   "a|b(c)d",   "a|b(c)d",   "a|b(c)d",   "a|b(c",     "a|b(c)d",   "a|b(c)d",   "a|b(c",     "a|b(c)d"}},
        {"a(x)tail)",   {"a|x",       "a|x",       "a|x)tail",  "a|x)tail",  "a|x",       "a|x",       "a|x",       "a|x",       "-"}},
        {"a(b(c",       {"-",         "-",         "-",         "-",         "-",         "-",         "a|b(c",     "-",         "-"}},
        {"a(b(c)",      {"-",         "-",         "a|b(c",     "a|b(c",     "a|b(c",     "-",         "a|b(c)",    "a|b(c",     "-"}},
        {"a)b(c)",      {"a)b|c",     "a)b|c",     "a)b|c",     "a)b|c",     "a)b|c",     "a)b|c",     "a)b|c",     "-",         "a)b|c"}},
    };
    for (const auto& c : cases) {
        for (size_t r = 0; r < std::size(rules); ++r) {
            std::string name, subscript;
            // The bar keeps empty parts visible: (x) can give "|x" and a() can give "a|". A
            // refusal has no bar and so cannot be mistaken for a successful split.
            std::string got = rules[r].split(c.ref, &name, &subscript) ? name + "|" + subscript : "-";
            EXPECT_EQ(got, c.outcomes[r]) << c.ref << " under " << rules[r].rule;
        }
    }
}

}  // namespace
