// Arrays: element routines, flags, dim, array_set and the conversions between arrays, texts and
// lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "core/list_text.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/hash_table.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

// Tests arrays on two levels: the element routines called directly, and the command handlers
// called with ready-made word lists, so no script parsing gets in the way. Commands leave their
// answer in the interpreter's result, and the tests then read the variables back to see what was
// really stored. The helpers here write elements and count them. Table order depends on the hash,
// so tests with several elements use numbered subscripts or compare without regard to order.
class ArraysTest : public moxel_test::InterpFixture {
protected:
    int count(const char* name) {
        moxelVar* var = moxelGetVar(&interp, name, -1);
        // -1 keeps a missing or plain variable apart from an array without elements, which gives
        // 0.
        return var && var->table ? var->table->count() : -1;
    }
    void set(const char* name, const char* sub, const char* value) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(0, moxelSetArrayElement(&interp, name, sub, value, 0, 0, 0));
    }
};

// ---- Element routines -----------------------------------------------------------------------------

TEST_F(ArraysTest, ElementWriteCreatesArrayAndReadHonoursCase) {
    set("a", "a", "lower");
    moxelVar* var = moxelGetVar(&interp, "a", -1);
    ASSERT_NE(nullptr, var);
    EXPECT_EQ(VAR_ARRAY, var->type);
    // An array's value text is just a marker, as its elements live in the table.
    EXPECT_STREQ("<array>", var->value);
    EXPECT_EQ(1, var->changed);

    EXPECT_EQ("lower", element("a", "a"));
    EXPECT_EQ("lower", element("$a", "a"));  // a leading '$' names the array
    EXPECT_EQ("<missing>", element("a", "A"));
    // The last argument ignores case for this one read; the setting made below stays with the
    // array and covers later reads.
    EXPECT_EQ("lower", element("a", "A", 1));
    EXPECT_EQ(0, moxelSetArrayNocase(&interp, "a"));
    EXPECT_EQ("lower", element("a", "A"));

    // Both spellings present: the exact one wins under nocase.
    set("a", "A", "upper");
    // The write of A added a second key and did not replace a, although the array already ignores
    // case.
    EXPECT_EQ("upper", element("a", "A", 1));
    EXPECT_EQ("lower", element("a", "a", 1));
}

TEST_F(ArraysTest, ElementRoutinesRefuseEmptyNamesAndSubscripts) {
    EXPECT_EQ(1, moxelSetArrayElement(&interp, "", "k", "v", 0, 0, 0));
    EXPECT_EQ(1, moxelSetArrayElement(&interp, "a", "", "v", 0, 0, 0));
    EXPECT_EQ(1, moxelSetArrayElement(&interp, nullptr, "k", "v", 0, 0, 0));
    // A refused write must not leave a new, empty array behind.
    EXPECT_EQ(nullptr, moxelGetVar(&interp, "a", -1));
    set("a", "k", "v");
    // A pointer that is not null, so that the check after the read proves the routine itself
    // stored null for the miss.
    char* value = reinterpret_cast<char*>(1);
    EXPECT_EQ(0, moxelGetArrayElement(&interp, "a", "", &value, 0));
    EXPECT_EQ(nullptr, value);
    // Once the leading $ is taken off, no name is left, and the read simply finds nothing.
    EXPECT_EQ(0, moxelGetArrayElement(&interp, "$", "k", &value, 0));
    // The caller may pass no place for the value when reading a missing array.
    EXPECT_EQ(0, moxelGetArrayElement(&interp, "nosuch", "k", nullptr, 0));
}

TEST_F(ArraysTest, PlainVariableBecomesArrayAndEmptyValuesAreKept) {
    ASSERT_EQ(0, moxelSetVar(&interp, "p", "old"));
    set("p", "k", nullptr);
    moxelVar* var = moxelGetVar(&interp, "p", -1);
    // Writing an element turns the plain variable into an array: its old text gives way to the
    // marker, and a null value is kept as an empty text, not as a missing element.
    EXPECT_EQ(VAR_ARRAY, var->type);
    EXPECT_STREQ("<array>", var->value);
    EXPECT_EQ("", element("p", "k"));
    EXPECT_EQ(1, count("p"));
}

TEST_F(ArraysTest, ConstantsRefuseElementWrites) {
    set("c", "k", "v");
    ASSERT_EQ(0, moxelSetVarConstant(&interp, "c"));
    EXPECT_EQ(1, moxelSetArrayElement(&interp, "c", "k", "new", 0, 0, 0));
    // The constant flag covers the whole array, so a new key is refused just like a change to an
    // old one.
    EXPECT_EQ(1, moxelSetArrayElement(&interp, "c", "other", "new", 0, 0, 0));
    EXPECT_EQ("v", element("c", "k"));
    EXPECT_EQ(1, count("c"));

    // A plain constant does not turn into an array either.
    ASSERT_EQ(0, moxelSetConst(&interp, "pc", "5", 0, 0));
    EXPECT_EQ(1, moxelSetArrayElement(&interp, "pc", "k", "v", 0, 0, 0));
    moxelVar* pc = moxelGetVar(&interp, "pc", -1);
    EXPECT_EQ(VAR_AUTO, pc->type);
    EXPECT_STREQ("5", pc->value);

    // Once the flag is cleared the same write succeeds.
    EXPECT_EQ(0, moxelClearVarConstant(&interp, "c"));
    EXPECT_EQ(0, moxelSetArrayElement(&interp, "c", "k", "new", 0, 0, 0));
    // The flag routines report 1 for a missing variable, an empty name or, in the case of nocase,
    // a variable that is no array.
    EXPECT_EQ(1, moxelSetVarConstant(&interp, "missing"));
    EXPECT_EQ(1, moxelClearVarConstant(&interp, ""));
    EXPECT_EQ(1, moxelSetArrayNocase(&interp, "pc"));  // not an array
}

TEST_F(ArraysTest, SetCheckedParsesElementReferences) {
    struct Case {
        const char* ref;
        int code;
        const char* name;
        const char* subscript;
    };
    // The subscript runs from the first ( to the last ): c((i)) gives (i), and d(x y)tail gives "x
    // y" and ignores the tail. An empty subscript, an empty name or a missing parenthesis is
    // refused.
    const Case cases[] = {
        {"a(x)", 0, "a", "x"},
        {"$b(k)", 0, "b", "k"},
        {"c((i))", 0, "c", "(i)"},
        {"d(x y)tail", 0, "d", "x y"},
        {"e()", 1, "e", nullptr},
        {"(x)", 1, nullptr, nullptr},
        {"f(x", 1, "f", nullptr},
        {"g", 1, "g", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(c.code, moxelArraySetChecked(&interp, c.ref, "v", 0, 0, 0));
        // A null subscript marks a reference that must fail; the named variable must then not
        // exist. The row "(x)" has no name to look up.
        if (c.subscript) {
            EXPECT_EQ("v", element(c.name, c.subscript));
            // The splitting routine has to reach the same variable from the same reference text.
            EXPECT_EQ(moxelGetVar(&interp, c.name, -1), moxelSplitArrayName(&interp, c.ref));
        } else if (c.name) {
            EXPECT_EQ(nullptr, moxelGetVar(&interp, c.name, -1));
        }
    }
}

TEST_F(ArraysTest, SetIntNumbersElementsFromBase) {
    int n = -1;
    // The list has three items, as {} counts as one with an empty text, so they take 10, 11 and
    // 12. The two ones at the end set both flags checked below.
    ASSERT_EQ(0, moxelArraySetInt(&interp, "s", "x {y z} {}", &n, 10, 1, 1));
    EXPECT_EQ(3, n);
    EXPECT_EQ("x", element("s", "10"));
    EXPECT_EQ("y z", element("s", "11"));
    EXPECT_EQ("", element("s", "12"));
    moxelVar* var = moxelGetVar(&interp, "s", -1);
    EXPECT_EQ(1, var->is_constant);
    EXPECT_EQ(1, var->ignore_case);
    EXPECT_EQ(1, moxelArraySetInt(&interp, "s", "q", &n, 0, 0, 0));  // constant now
    // A refused call sets the count to 0 and does not leave the 3 from before.
    EXPECT_EQ(0, n);

    ASSERT_EQ(0, moxelSetVar(&interp, "plain", "x"));
    // Unlike a single element write, this routine does not turn a plain variable into an array.
    EXPECT_EQ(1, moxelArraySetInt(&interp, "plain", "a b", &n, 0, 0, 0));
    // An empty list fails before the variable is created.
    EXPECT_EQ(1, moxelArraySetInt(&interp, "t", "", &n, 0, 0, 0));
    EXPECT_EQ(nullptr, moxelGetVar(&interp, "t", -1));
}

// ---- dim and array_set ----------------------------------------------------------------------------

TEST_F(ArraysTest, DimCreatesEmptyArrayOnce) {
    // A size of 0 is accepted and raised to one bucket, as the table size below shows.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandDim, {"dim", "a", "0"}));
    moxelVar* var = moxelGetVar(&interp, "a", -1);
    ASSERT_NE(nullptr, var);
    EXPECT_EQ(VAR_ARRAY, var->type);
    EXPECT_EQ(1, var->table->table_size);
    EXPECT_EQ(0, var->table->count());
    // A second dim of the same name fails, so existing elements cannot be lost that way.
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandDim, {"dim", "a", "5"}));

    ASSERT_EQ(0, moxelSetVar(&interp, "p", "keep"));
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandDim, {"dim", "p", "5"}));
    EXPECT_STREQ("keep", moxelGetVar(&interp, "p", -1)->value);

    EXPECT_EQ(MOXEL_OK, run(moxelCommandDim, {"dim", "b", "33"}));
    // The size is used as given, with no rounding up.
    EXPECT_EQ(33, moxelGetVar(&interp, "b", -1)->table->table_size);
    EXPECT_NE(MOXEL_OK, run(moxelCommandDim, {"dim", "c"}));
}

TEST_F(ArraysTest, ArraySetStoresPairsFromListOrWords) {
    // A single word after the name is read as a list of pairs, so keys and values with blanks need
    // braces. The result counts pairs, not items: six items give 3.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArraySet, {"array_set", "a", "x 1 {y z} {two words} e {}"}));
    EXPECT_EQ("3", result());
    EXPECT_EQ("1", element("a", "x"));
    EXPECT_EQ("two words", element("a", "y z"));
    EXPECT_EQ("", element("a", "e"));

    // Several words are taken as the pairs themselves. The option at the end is not part of them
    // and is matched without case.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArraySet, {"array_set", "b", "x", "1", "y", "2", "-CONST"}));
    EXPECT_EQ("2", result());
    EXPECT_EQ(1, moxelGetVar(&interp, "b", -1)->is_constant);
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandArraySet, {"array_set", "b", "x", "9"}));
    EXPECT_EQ("1", element("b", "x"));

    // An empty subscript is skipped, not counted.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArraySet, {"array_set", "c", "{} 1 k 2", "-nocase"}));
    EXPECT_EQ("1", result());
    // The option stays with the array, so K finds the element stored as k.
    EXPECT_EQ("2", element("c", "K"));
}

TEST_F(ArraysTest, ArraySetRejectsOddPairsWithoutWriting) {
    // Pairs are counted after the options are taken off: "x -nocase" leaves x alone, which is odd.
    // An empty list is refused as well.
    const std::vector<std::vector<std::string>> bad = {
        {"array_set", "a", "x 1 y"},
        {"array_set", "a", ""},
        {"array_set", "a", "x", "1", "y"},
        {"array_set", "a", "x", "-nocase"},
    };
    for (const auto& words : bad) {
        SCOPED_TRACE(words[2]);
        EXPECT_EQ(MOXEL_ERROR, run(moxelCommandArraySet, words));
        // The count is checked before the first write; otherwise "x 1 y" would leave x behind.
        EXPECT_EQ(nullptr, moxelGetVar(&interp, "a", -1));
    }
    EXPECT_NE(MOXEL_OK, run(moxelCommandArraySet, {"array_set", "a"}));
}

// ---- array_to_string ------------------------------------------------------------------------------

struct ToStringCase {
    std::vector<std::string> options;
    const char* expected;
};

class ArrayToStringTest : public ArraysTest, public ::testing::WithParamInterface<ToStringCase> {};

std::string to_string_name(const ::testing::TestParamInfo<ToStringCase>& info) {
    // An empty option list would give the name nothing to go on, so that case is called plain.
    return moxel_test::param_name(info.index, info.param.options.empty() ? std::vector<std::string>{"plain"}
                                                                         : info.param.options);
}

// b and B differ in case alone, which lets the -stopstr cases show that -nocase stops at 1 where
// an exact match stops at 3.
TEST_P(ArrayToStringTest, JoinsNumberedElements) {
    set("a", "0", "a");
    set("a", "1", "b");
    set("a", "2", "c");
    set("a", "3", "B");
    std::vector<std::string> words = {"array_to_string", "a"};
    for (const auto& o : GetParam().options) words.push_back(o);
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArrayToString, words));
    EXPECT_EQ(GetParam().expected, result());
}

// -start is kept within the array: -5 begins at 0, and 99 begins at the last element and gives B.
// -stop names the first position left out, so 1 to 3 joins b and c; 0 or a number past the end
// sets no limit. The element that matches -stopstr is left out too.
INSTANTIATE_TEST_SUITE_P(
    Options, ArrayToStringTest,
    ::testing::Values(ToStringCase{{}, "abcB"}, ToStringCase{{"-join", ","}, "a,b,c,B"},
                      ToStringCase{{"-stopstr", "b"}, "a"}, ToStringCase{{"-stopstr", "B"}, "abc"},
                      ToStringCase{{"-stopstr", "B", "-nocase"}, "a"}, ToStringCase{{"-start", "1"}, "bcB"},
                      ToStringCase{{"-start", "-5", "-join", "+"}, "a+b+c+B"},
                      ToStringCase{{"-start", "99"}, "B"}, ToStringCase{{"-stop", "2", "-join", ","}, "a,b"},
                      ToStringCase{{"-stop", "0"}, "abcB"}, ToStringCase{{"-stop", "9"}, "abcB"},
                      ToStringCase{{"-start", "1", "-stop", "3", "-join", "-"}, "b-c"}),
    to_string_name);

TEST_F(ArraysTest, ArrayToStringErrorsAndGaps) {
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandArrayToString, {"array_to_string", "none"}));
    set("a", "0", "x");
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandArrayToString, {"array_to_string", "a", "-bogus"}));
    // An option that needs a value fails when it is the last word.
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandArrayToString, {"array_to_string", "a", "-join"}));
    // Only numbered positions below the element count are visited; a gap is skipped.
    set("a", "2", "z");
    set("a", "key", "k");
    // Keys 0, 2 and key make three elements, so positions 0 to 2 are tried; without the named key
    // the count would be 2 and z would not be reached. The gap at 1 adds no second comma.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArrayToString, {"array_to_string", "a", "-join", ","}));
    EXPECT_EQ("x,z", result());
    // An array without elements joins to an empty text and is not an error.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandDim, {"dim", "e", "1"}));
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArrayToString, {"array_to_string", "e"}));
    EXPECT_EQ("", result());
}

// ---- string_to_array ------------------------------------------------------------------------------

TEST_F(ArraysTest, StringToArrayCharsCodesAndAppend) {
    EXPECT_EQ(MOXEL_OK, run(moxelCommandStringToArray, {"string_to_array", "abc", "s", "-chars", "-asc"}));
    EXPECT_EQ("3", result());
    EXPECT_EQ("97", element("s", "0"));
    EXPECT_EQ("99", element("s", "2"));
    // New elements are numbered on from 3, while the result counts just the two added now.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandStringToArray, {"string_to_array", "de", "s", "-chars", "-append"}));
    EXPECT_EQ("2", result());
    EXPECT_EQ("d", element("s", "3"));
    EXPECT_EQ("e", element("s", "4"));
    EXPECT_EQ(5, count("s"));

    // The stop character ends the reading and is not stored itself, so z is never reached;
    // numbering begins at 7.
    EXPECT_EQ(MOXEL_OK,
              run(moxelCommandStringToArray, {"string_to_array", "xy;z", "t", "-chars", "-stopchar", ";", "-start", "7"}));
    EXPECT_EQ("2", result());
    EXPECT_EQ("x", element("t", "7"));
    EXPECT_EQ("y", element("t", "8"));
    EXPECT_EQ(2, count("t"));

    // Codes are unsigned.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandStringToArray, {"string_to_array", "\xff", "u", "-chars", "-asc"}));
    // Read through a signed char, this byte would come out as -1.
    EXPECT_EQ("255", element("u", "0"));
}

TEST_F(ArraysTest, StringToArrayLinesDropEmptyLines) {
    // The text mixes CR LF, a bare LF and a CR at the very end. None of them stays in a value, and
    // the blank line uses up no number: "two words" is element 1.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandStringToArray, {"string_to_array", "one\r\n\r\ntwo words\nthree\r", "l"}));
    EXPECT_EQ("3", result());
    EXPECT_EQ("one", element("l", "0"));
    EXPECT_EQ("two words", element("l", "1"));
    EXPECT_EQ("three", element("l", "2"));
    // An empty text is a success with no elements.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandStringToArray, {"string_to_array", "", "empty"}));
    EXPECT_EQ("0", result());
}

TEST_F(ArraysTest, StringToArrayGuardsExistingVariables) {
    ASSERT_EQ(0, moxelSetVar(&interp, "p", "keep"));
    // Without -append an existing variable is refused, so its text stays as it was.
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandStringToArray, {"string_to_array", "abc", "p", "-chars"}));
    // -append wants an array: neither a missing nor a plain variable is touched.
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandStringToArray, {"string_to_array", "abc", "p", "-chars", "-append"}));
    EXPECT_STREQ("keep", moxelGetVar(&interp, "p", -1)->value);
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandStringToArray, {"string_to_array", "abc", "q", "-append"}));
    EXPECT_EQ(nullptr, moxelGetVar(&interp, "q", -1));
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandStringToArray, {"string_to_array", "abc", "q", "-what"}));
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandStringToArray, {"string_to_array", "abc", "q", "-start"}));
    EXPECT_NE(MOXEL_OK, run(moxelCommandStringToArray, {"string_to_array", "abc"}));
}

// ---- array_to_list and list_to_array --------------------------------------------------------------

TEST_F(ArraysTest, ArrayToListFormsAndErrors) {
    EXPECT_EQ(MOXEL_OK, run(moxelCommandDim, {"dim", "e", "1"}));
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArrayToList, {"array_to_list", "e"}));
    // An empty array yields a pair of braces, not an empty text.
    EXPECT_EQ("{}", result());

    set("a", "k", "a b");
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArrayToList, {"array_to_list", "a"}));
    // Each entry is a list of key and value, braced as a whole, and the value gets braces of its
    // own for its blank.
    EXPECT_EQ("{k {a b}}", result());
    // With a destination name the list is stored there and is also the result.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandArrayToList, {"array_to_list", "a", "out", "-values"}));
    EXPECT_EQ("{a b}", result());
    EXPECT_STREQ("{a b}", moxelGetVar(&interp, "out", -1)->value);

    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandArrayToList, {"array_to_list", "none"}));
    ASSERT_EQ(0, moxelSetVar(&interp, "p", "x"));
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandArrayToList, {"array_to_list", "p"}));
    ASSERT_EQ(0, moxelSetConst(&interp, "c", "fixed", 0, 0));
    // A constant destination is refused and keeps its value.
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandArrayToList, {"array_to_list", "a", "c"}));
    EXPECT_STREQ("fixed", moxelGetVar(&interp, "c", -1)->value);
}

// Every awkward value survives array_to_list -values followed by list_to_array.
TEST_F(ArraysTest, ValuesRoundTripThroughLists) {
    const std::vector<std::string> values = {"", "plain", "two words", "tab\there", "line\nbreak", "{braced}",
                                             "\"quoted\"", "a{b", "}", "x\\ y", "$v[cmd]", " lead", "trail "};
    // Each key is the position in values, which lets the pairs below be checked in any order.
    for (size_t i = 0; i < values.size(); i++) set("src", std::to_string(i).c_str(), values[i].c_str());
    ASSERT_EQ(MOXEL_OK, run(moxelCommandArrayToList, {"array_to_list", "src", "-values"}));
    std::string list = result();
    ASSERT_EQ(MOXEL_OK, run(moxelCommandListToArray, {"list_to_array", list, "dst"}));
    // A value quoted wrongly would split in two or merge with the next one, and the count would
    // show it.
    EXPECT_EQ(std::to_string(values.size()), result());

    // The order is the table's; compare as multisets of values.
    std::vector<std::string> got;
    for (size_t i = 0; i < values.size(); i++) got.push_back(element("dst", std::to_string(i).c_str()));
    std::vector<std::string> want = values;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, got);

    // Pairs: every entry reads back as key and value. List text has no escape, so a value whose
    // braces don't balance can't be nested a second level (it is quoted in the pair, and a quoted
    // word with unbalanced braces has no braced form); leave those out here.
    moxelGetVar(&interp, "src", -1)->table->erase("7");
    moxelGetVar(&interp, "src", -1)->table->erase("8");
    // These two checks tie the numbers 7 and 8 used above to the unbalanced values, should the
    // list be reordered.
    ASSERT_EQ("a{b", values[7]);
    ASSERT_EQ("}", values[8]);
    ASSERT_EQ(MOXEL_OK, run(moxelCommandArrayToList, {"array_to_list", "src"}));
    char** entries = nullptr;
    int n = moxelSplitList(result().c_str(), &entries, 0);
    ASSERT_EQ(static_cast<int>(values.size()) - 2, n);
    for (int i = 0; i < n; i++) {
        char** pair = nullptr;
        int m = moxelSplitList(entries[i], &pair, 0);
        ASSERT_EQ(2, m) << entries[i];
        // The key is the index of the expected value, so the order of the entries does not matter.
        EXPECT_EQ(values[std::stoul(pair[0])], pair[1]);
        // Every split fills an array of its own, which is freed here with its count; the outer one
        // follows after the loop.
        free_string_array(&pair, m);
    }
    free_string_array(&entries, n);
}

TEST_F(ArraysTest, ListToArrayBaseOverwriteAndConversion) {
    EXPECT_EQ(MOXEL_OK, run(moxelCommandListToArray, {"list_to_array", "x y", "a", "5"}));
    EXPECT_EQ("2", result());
    EXPECT_EQ("x", element("a", "5"));
    EXPECT_EQ("y", element("a", "6"));
    // A negative base counts as 0, so p, the empty item and q take 0 to 2.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandListToArray, {"list_to_array", "p {} q", "a", "-3"}));
    EXPECT_EQ("3", result());
    EXPECT_EQ("p", element("a", "0"));
    EXPECT_EQ("", element("a", "1"));
    // The elements 5 and 6 from the first call are still there: 2 + 3 = 5. The command adds to an
    // array and does not clear it.
    EXPECT_EQ(5, count("a"));

    ASSERT_EQ(0, moxelSetVar(&interp, "v", "plain"));
    // A plain variable is turned into an array here, where string_to_array refuses one.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandListToArray, {"list_to_array", "z", "v"}));
    EXPECT_EQ(VAR_ARRAY, moxelGetVar(&interp, "v", -1)->type);

    ASSERT_EQ(0, moxelSetConst(&interp, "c", "1", 0, 0));
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandListToArray, {"list_to_array", "z", "c"}));
    EXPECT_EQ("", result());
    // An empty list succeeds with a count of 0 but creates no variable.
    EXPECT_EQ(MOXEL_OK, run(moxelCommandListToArray, {"list_to_array", "", "none"}));
    EXPECT_EQ("0", result());
    EXPECT_EQ(nullptr, moxelGetVar(&interp, "none", -1));
}

// A large array stays a hash table: filling and reading 200,000 elements is linear.
TEST_F(ArraysTest, LargeArrayFillAndRead) {
    const int n = 200000;
    char sub[16];
    for (int i = 0; i < n; i++) {
        std::snprintf(sub, sizeof sub, "%d", i);
        // ASSERT ends the test at the first failed write and so avoids up to 200,000 messages.
        ASSERT_EQ(0, moxelSetArrayElement(&interp, "big", sub, sub, 0, 0, 0));
    }
    EXPECT_EQ(n, count("big"));
    // A step of 997 reads 201 elements spread over the whole range.
    for (int i = 0; i < n; i += 997) {
        std::snprintf(sub, sizeof sub, "%d", i);
        EXPECT_EQ(std::string(sub), element("big", sub));
    }
    // Starting at 199998 leaves just the last two positions, which shows that the join reaches the
    // end of a large array.
    ASSERT_EQ(MOXEL_OK, run(moxelCommandArrayToString, {"array_to_string", "big", "-start", "199998", "-join", ","}));
    EXPECT_EQ("199998,199999", result());
}

}  // namespace
