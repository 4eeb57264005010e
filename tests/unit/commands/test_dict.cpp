// Dictionaries: the key-path update, the rendering of a dictionary variable and its emptying, the
// result tag that makes set build a dictionary, and the value limit on growing entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/dict.h"
#include "core/list_text.h"
#include "core/vars.h"
#include "lib/hash_table.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

// ---- The key-path update --------------------------------------------------------------------------

struct PathCase {
    const char* label;
    const char* text;
    std::vector<std::string> path;
    const char* value;
    const char* want;  // NULL: no text
};

class DictSetPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DictSetPath, SetsExactlyThePath) {
    const PathCase& c = GetParam();
    std::vector<char*> path;
    for (const std::string& key : c.path) path.push_back(const_cast<char*>(key.c_str()));
    char* got = moxelDictSetPath(c.text, path.data(), static_cast<int>(path.size()), c.value, 1);
    if (!c.want) {
        EXPECT_EQ(got, nullptr) << got;
    } else {
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), c.want);
    }
    free(got);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DictSetPath,
    ::testing::Values(
        PathCase{"new key appended", "b 2", {"c"}, "3", "b 2 c 3"},
        PathCase{"key replaced", "b 2 c 3", {"b"}, "5", "b 5 c 3"},
        PathCase{"same value stays single", "b 5 c 3", {"b"}, "5", "b 5 c 3"},
        // "b" stands as a value before it stands as a key: only the key is taken.
        PathCase{"value equal to key untouched", "x b b 2", {"b"}, "7", "x b b 7"},
        PathCase{"nested key replaced", "a {b 1} z 0", {"a", "b"}, "9", "a {b 9} z 0"},
        PathCase{"nested key added", "a {b 1}", {"a", "c"}, "9", "a {b 1 c 9}"},
        PathCase{"missing levels made", "q 1", {"a", "b", "c"}, "v", "q 1 a {b {c v}}"},
        PathCase{"value with blanks stays one", "", {"k"}, "v w", "k {v w}"},
        PathCase{"key with blanks", "", {"two words"}, "x", "{two words} x"},
        PathCase{"no dictionary text", "b", {"c"}, "1", nullptr},
        PathCase{"no dictionary further in", "a {x y z}", {"a", "q"}, "1", nullptr},
        PathCase{"no path", "a 1", {}, "1", nullptr}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
        return moxel_test::param_name(info.index, {info.param.label});
    });

// ---- Dictionary variables ------------------------------------------------------------------------------

class DictTest : public moxel_test::InterpFixture {
protected:
    moxelVar* dict(const char* name) {
        moxelVar* var = moxelGetVar(&interp, name, -1);
        return var && var->type == VAR_DICTIONARY ? var : nullptr;
    }
    std::string rendered(const char* name) {
        char* text = moxelDictToList(&interp, moxelGetVar(&interp, name, -1));
        std::string out = text ? text : "<null>";
        free(text);
        return out;
    }
};

TEST_F(DictTest, TheRenderingReadsBackAsTheEntries) {
    // Keys and values that a bare writer would break: braces, brackets, blanks, empty texts.
    const char* texts[] = {"a}b", "[x]", "two words", "", "plain", "{$v"};
    for (int i = 0; i < 6; ++i) ASSERT_EQ(moxelSetVar(&interp, ("w" + std::to_string(i)).c_str(), texts[i]), 0);
    ASSERT_EQ(eval("set d [dict create $w0 $w1 $w2 $w3 $w4 $w5]"), MOXEL_OK);
    ASSERT_NE(dict("d"), nullptr);
    std::string text = rendered("d");
    char** words = nullptr;
    int n = moxelSplitList(text.c_str(), &words, 0);
    ASSERT_EQ(n, 6) << text;
    hash_table* table = dict("d")->table;
    for (int i = 0; i + 1 < n; i += 2) {
        char* value = nullptr;
        ASSERT_TRUE(table->get(words[i], &value)) << words[i];
        EXPECT_STREQ(value, words[i + 1]);
    }
    free_string_array(&words, n);
    // $d reads as the same text.
    EXPECT_EQ(answer("set t $d"), text);
}

TEST_F(DictTest, RenderingAndClearingAnswerOnlyForDictionaries) {
    ASSERT_EQ(eval("set plain {a 1}; set d [dict create a 1 b 2]"), MOXEL_OK);
    EXPECT_EQ(rendered("plain"), "<null>");
    EXPECT_EQ(moxelDictToList(&interp, nullptr), nullptr);
    EXPECT_EQ(moxelDictClear(&interp, "plain"), 0);
    EXPECT_EQ(moxelDictClear(&interp, "nothere"), 0);
    EXPECT_EQ(moxelDictClear(&interp, ""), 0);
    hash_table* table = dict("d")->table;
    EXPECT_EQ(moxelDictClear(&interp, "d"), 1);
    // The table stays; only its entries go. An empty dictionary renders as no text.
    EXPECT_EQ(dict("d")->table, table);
    EXPECT_EQ(table->count(), 0);
    EXPECT_EQ(rendered("d"), "<null>");
    EXPECT_EQ(answer("set t $d"), "");
}

TEST_F(DictTest, OnlyDictionaryResultsMakeSetBuildADictionary) {
    ASSERT_EQ(eval("set a [dict create k v]"), MOXEL_OK);
    EXPECT_NE(dict("a"), nullptr);
    ASSERT_EQ(eval("set m [dict merge {a 1} {b 2}]; set u [dict unset a k]"), MOXEL_OK);
    EXPECT_NE(dict("m"), nullptr);
    EXPECT_NE(dict("u"), nullptr);
    // Texts that are no dictionaries by purpose: keys, values, a get.
    ASSERT_EQ(eval("set k [dict keys {a 1 b 2}]; set g [dict get {a {x 1}} a]; set e [dict create]"), MOXEL_OK);
    EXPECT_EQ(dict("k"), nullptr);
    EXPECT_EQ(dict("g"), nullptr);
    EXPECT_EQ(dict("e"), nullptr);
    // A dictionary result of an earlier command does not reach a later set.
    ASSERT_EQ(eval("dict create x 1; set s {a b c}"), MOXEL_OK);
    EXPECT_EQ(var("s"), "a b c");
}

TEST_F(DictTest, TheTagMarksOnlyTheDictCommandsOwnResult) {
    // Commands that run a nested dict command and set a result of their own leave plain text.
    const std::pair<const char*, const char*> cases[] = {
        {"n", "set n [cmdcount {dict create a 1 b 2}]"}, {"c", "set c [catch {dict append d k x}]"},
        {"t", "set t [time {dict create a 1} 3]"},       {"f", "set f [dict for {k v} {a 1} {dict create b 2}]"},
        {"k", "set k [K x [dict create a 1]]"},          {"l", "set l [lappend w [dict create a 1]]"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(eval(c.second), MOXEL_OK) << c.second << output();
        EXPECT_NE(moxelGetVar(&interp, c.first, -1), nullptr) << c.second;
        EXPECT_EQ(dict(c.first), nullptr) << c.second;
    }
    // Every result setter clears the tag the dict command left.
    ASSERT_EQ(eval("dict create a 1"), MOXEL_OK);
    ASSERT_EQ(interp.result_type, VAR_DICTIONARY);
    moxelSetResultInt(&interp, 4);
    EXPECT_EQ(interp.result_type, 0);
    interp.result_type = VAR_DICTIONARY;
    moxelClearResult(&interp);
    EXPECT_EQ(interp.result_type, 0);
    interp.result_type = VAR_DICTIONARY;
    moxelSetShortResult(&interp, "ab", 2);
    EXPECT_EQ(interp.result_type, 0);
}

TEST_F(DictTest, GrowingAnEntryPastTheValueLimitChangesNothing) {
    keep(g_moxel_value_limit, 64);
    std::string half(40, 'x');
    ASSERT_EQ(eval("dict append d k " + half), MOXEL_OK);
    EXPECT_EQ(eval("dict append d k " + half), MOXEL_ERROR);
    EXPECT_EQ(eval("dict lappend d k " + half), MOXEL_ERROR);
    char* value = nullptr;
    ASSERT_TRUE(dict("d")->table->get("k", &value));
    EXPECT_EQ(std::string(value), half);
    // A nested path whose text would pass the limit is refused the same way.
    EXPECT_EQ(eval("dict set d k2 a b " + std::string(60, 'y')), MOXEL_ERROR);
    EXPECT_FALSE(dict("d")->table->get("k2", &value));
}

TEST_F(DictTest, SetThroughALinkChangesTheTarget) {
    ASSERT_EQ(eval("set d [dict create a 1]"), MOXEL_OK);
    ASSERT_EQ(eval("proc p {} { global d; dict set d b 2; return [dict size d] }"), MOXEL_OK);
    EXPECT_EQ(answer("p"), "2");
    EXPECT_EQ(answer("dict get $d b"), "2");
}

}  // namespace
