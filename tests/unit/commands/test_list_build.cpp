/*
 * Checks the list commands by comparing return code, result, error text and the variables left
 * behind. Tables of scripts go through eval, while words that the script parser would change are
 * handed straight to a command's handler by run. The fixture empties the split cache around each
 * test, because the commands share it and a split left over could hide a fault. Later tests call
 * moxelLSetNested and moxelSortList without an interpreter, where the caller frees the returned
 * text, and the last one puts a time limit on long lists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/list_access.h"
#include "commands/list_build.h"
#include "core/list_text.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "tests/unit/interp_fixture.h"

namespace {

class Lists : public moxel_test::InterpFixture {
protected:
    // The base class goes first here and last in TearDown, so the cache is cleared while the
    // interpreter exists.
    void SetUp() override {
        InterpFixture::SetUp();
        moxelListCacheClear();
    }
    void TearDown() override {
        moxelListCacheClear();
        InterpFixture::TearDown();
    }

    // Unlike a missing variable, one with a null value reads as "<null>", so a test can tell them
    // apart.
    std::string get(const char* name) { return var_text(name, "<none>", "<null>"); }
    // A failed ASSERT returns from put alone; the calling test is marked as failed but runs on.
    void put(const char* name, const std::string& value) { ASSERT_EQ(moxelSetVar(&interp, name, value.c_str()), 0); }
    // Uses EXPECT because ASSERT needs a function that returns void. The list goes directly to the
    // handler, so quotes, dollars and brackets in it reach lindex unchanged.
    std::string element(const std::string& list, int i) {
        EXPECT_EQ(run(moxelCommandLIndex, {"lindex", list, std::to_string(i)}), MOXEL_OK);
        return result();
    }
    int length(const std::string& list) {
        EXPECT_EQ(run(moxelCommandLLength, {"llength", list}), MOXEL_OK);
        return std::atoi(result().c_str());
    }
};

// The meaning of expected depends on the test: the result, the error message or the value of the
// variable afterwards. A code of 0 is success, 1 an error.
struct Case {
    const char* script;
    const char* expected;
    int code;
};

// The documented behaviours of the access and building commands, one script each.
TEST_F(Lists, CommandResults) {
    // Rows worth knowing before a change: end-9 stops at the first element, while plain 5 or -1
    // gives an empty result. A search starting at 5 in three elements still looks at the last one.
    // The integers 4294967296 and 8589934592 are multiples of 2^32, so a sort that kept 32 bits
    // would see equal zeros. In range 300-254 the start is cut to 255 and the count runs down to
    // 254.
    const Case cases[] = {
        {"lindex {a b c}", "a b c", 0},
        {"lindex {a b c} end", "c", 0},
        {"lindex {a b c} end-1", "b", 0},
        {"lindex {a b c} end-9", "a", 0},
        {"lindex {a b c} END", "c", 0},
        {"lindex {} end", "", 0},
        {"lindex {a b c} 5", "", 0},
        {"lindex {a b c} -1", "", 0},
        {"lindex {a {b c}} 1 0", "b", 0},
        {"lindex {a {b c}} {1 0}", "b", 0},
        {"lindex {x} 3", "x", 0},
        {"lindex {{x y}} 0", "x y", 0},
        {"lindex {a b} {}", "a b", 0},
        {"lindex {a b} abc", "", 1},
        {"lindex {a {} b} 1", "", 0},
        {"llength {a {} b}", "3", 0},
        {"llength {}", "0", 0},
        {"llength {a \"b c\" {d e}}", "3", 0},
        {"lcount \"a\tb\"", "2", 0},
        {"lrange {a b c} 1 end", "b c", 0},
        {"lrange {a b c} 0 end-1", "a b", 0},
        {"lrange {} 0 end", "{}", 0},
        {"lrange {a {} {b c}} 0 end", "a {} {b c}", 0},
        {"lsearch {apple Banana cherry} b*", "-1", 0},
        {"lsearch -nocase {apple Banana cherry} b*", "1", 0},
        {"lsearch -not -nocase {apple Banana cherry} b*", "0", 0},
        {"lsearch -all -inline {apple Banana cherry} *an*", "Banana", 0},
        {"lsearch -all {a b a} a", "0 2", 0},
        {"lsearch -all {a b a} z", "{}", 0},
        {"lsearch -exact {a* b} a*", "0", 0},
        {"lsearch -exact {ab a*} a*", "1", 0},
        {"lsearch -start 5 {a b c} c", "2", 0},
        {"lsearch -start 1 {c b c} c", "2", 0},
        {"lsearch -inline {x {} y} {}", "{}", 0},
        {"lsearch -sort -decreasing {a c b} a", "2", 0},
        {"lsearch {} a", "-1", 0},
        {"lsearch {a b} -all", "-1", 0},
        {"in {a b c} b", "1", 0},
        {"ni {a b c} b", "0", 0},
        {"in {a b c} B -nocase", "1", 0},
        {"in {a b c} B", "0", 0},
        {"in {a b c} ?", "0", 0},
        {"in {abc} a* -glob", "1", 0},
        {"ni {a* b} a*", "0", 0},
        {"lassign {1 2 3 4} x y", "3 4", 0},
        {"unwrap {  {a b}  }", "a b", 0},
        {"unwrap {{}}", "", 0},
        {"unwrap {{a} {b}}", "a} {b", 0},
        {"unwrap {a b}", "a b", 0},
        {"list a {} {b c}", "a {} {b c}", 0},
        {"list", "", 0},
        {"args x {y z}", "x {y z}", 0},
        {"lreplace {a b c} 1 1", "a c", 0},
        {"lreplace {a b c} 1 1 x y", "a x y c", 0},
        {"lreplace {a b c} -1 -1 x", "x a b c", 0},
        {"lreplace {a b c} 0 end", "", 0},
        {"lreplace {a b c} end end x", "a b x", 0},
        {"lreplace {a b c} 5 6 x", "a b c x", 0},
        {"lreplace {} 0 0 x", "x", 0},
        {"lreplace {a b c} 1 1 {}", "a {} c", 0},
        {"lremove {a b a} a", "b a", 0},
        {"lremove {a b a} a -all", "b", 0},
        {"lremove {a b c} c", "a b", 0},
        {"lremove {a B} b -nocase", "a", 0},
        {"lremove {} a", "", 0},
        {"lreverse {a {b c} d}", "d {b c} a", 0},
        {"lreverse {a {} b}", "b {} a", 0},
        {"lsort {b a C}", "C a b", 0},
        {"lsort {b a C} -nocase", "a b C", 0},
        {"lsort {b a C} -decreasing", "b a C", 0},
        {"lsort {10 9 100} -integer", "9 10 100", 0},
        {"lsort -integer {10 9 100}", "9 10 100", 0},
        {"lsort {8589934592 4294967296 -8589934592} -integer", "-8589934592 4294967296 8589934592", 0},
        {"lsort {2.5 -1 10.25} -real", "-1 2.5 10.25", 0},
        {"lsort {{b x} a}", "a {b x}", 0},
        {"lsort {b {} a}", "{} a b", 0},
        {"lsort {}", "", 0},
        {"join {a b c} ,", "a,b,c", 0},
        {"join {a b c}", "a b c", 0},
        {"join {a {b c} d} -", "a-b c-d", 0},
        {"join {a {{b c} d} e} -", "a-b c-d-e", 0},
        {"split a,b,,c ,", "a b {} c", 0},
        {"split {a b} {}", "a { } b", 0},
        {"split a--b -- -literal", "a b", 0},
        {"split a-b-c --", "a b c", 0},
        {"split abc", "abc", 0},
        {"split {} ,", "", 0},
        {"split {a b,c} ,", "{a b} c", 0},
        {"range a-e", "abcde", 0},
        {"range e-a", "edcba", 0},
        {"range 65-67", "ABC", 0},
        {"range a-c -separator ,", "a,b,c,", 0},
        {"range {a-c x-z}", "abcxyz", 0},
        {"range 00-2 -separator .", ".\x01.\x02.", 0},
        {"range 300-254", "\xff\xfe", 0},
        {"range abc", "", 0},
    };
    // The rows share one interpreter, so x and y set by the lassign row live on. Since lsort reads
    // a variable named by its list word, a new row should not use such a name as plain text.
    for (const Case& c : cases) {
        // Rows that expect an empty result would otherwise depend on what the previous row left.
        moxelSetResult(&interp, "", 0);
        EXPECT_EQ(eval(c.script), c.code) << c.script;
        EXPECT_EQ(result(), c.expected) << c.script;
    }
}

// Failures: the code, and the message as the reporter received it.
TEST_F(Lists, FailureMessages) {
    // Messages are compared whole, with the level and the closing \r\n. Note the contrast with
    // lindex: end-5 on three elements is an error for lset, not the first element.
    const Case cases[] = {
        {"lrange {a b c} 0 5", "lrange: Invalid range value in 0 5 at level 0 in root\r\n", 1},
        {"lrange {a b c} -1 1", "lrange: Invalid range value in -1 1 at level 0 in root\r\n", 1},
        {"lsearch -start -1 {a b} a", "lsearch: Invalid argument -start '-1' at level 0 in root\r\n", 1},
        {"lsearch -bogus {a b} a", "lsearch: Missing or malformed argument at level 0 in root\r\n", 1},
        {"lset v 5 Z", "lset: Element index value >= list element count at level 0 in root\r\n", 1},
        {"lset v {5 0} Z", "lset: Element index > total list count at level 0 in root\r\n", 1},
        {"lset v { } Z", "lset: Invalid index into element list at level 0 in root\r\n", 1},
        {"lset v -2 Z", "lset: Invalid index value -1 at level 0 in root\r\n", 1},
        {"lset v end-5 Z", "lset: Invalid end argument at level 0 in root\r\n", 1},
        {"lset v endx Z", "lset: Invalid end argument at level 0 in root\r\n", 1},
        {"lset empty end Z", "lset: Invalid index value 0 at level 0 in root\r\n", 1},
        {"lreplace {a b c} 2 1 x", "lreplace: Error, start index (2) > end index (1) at level 0 in root\r\n", 1},
        {"lreplace {} 1 1 x", "lreplace: List doesn't contain element 1 at level 0 in root\r\n", 1},
        {"lreplace {  } 0 0 x", "lreplace: Failed to process arguments at level 0 in root\r\n", 1},
        {"lcount nothing -var", "lcount: Value not found at level 0 in root\r\n", 1},
        {"split abc {} -array v", "split: Array variable 'v' exists at level 0 in root\r\n", 1},
    };
    for (const Case& c : cases) {
        // Both variables are set anew for each row: the lset rows need three elements in v, and
        // split -array v needs v to exist already.
        put("v", "a b c");
        put("empty", "");
        EXPECT_EQ(eval(c.script), c.code) << c.script;
        EXPECT_EQ(error_msg(), c.expected) << c.script;
        // Holds for each row: a command that fails must not have changed the variable it was
        // pointed at.
        EXPECT_EQ(get("v"), "a b c") << c.script;
    }
    // Here the exact message is left open; a bad option and a missing value just must not succeed.
    EXPECT_NE(eval("lrand {a b} -x"), MOXEL_OK);
    EXPECT_NE(eval("lappend x"), MOXEL_OK);
    // Words that a script cannot write plainly: quotes inside braces are the parser's.
    EXPECT_EQ(run(moxelCommandLIndex, {"lindex", "\"a\"\nb", "end"}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "lindex: List element in quotes followed by \"\\r\\n\" instead of space\r\n");
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(run(moxelCommandLIndex, {"lindex", "\"a\"\nb", "0"}), MOXEL_ERROR);
    // An empty separator makes every character an element. The quote comes back in braces, but a
    // lone brace comes back in quotes, since braces around it would not balance.
    EXPECT_EQ(run(moxelCommandSplit, {"split", "a\"b{c}", ""}), MOXEL_OK);
    EXPECT_EQ(result(), "a {\"} b \"{\" c \"}\"");
    EXPECT_EQ(run(moxelCommandSplit, {"split", "a\\b", ""}), MOXEL_OK);
    EXPECT_EQ(result(), "a {\\} b");
}

// Values with blanks, tabs, braces, quotes, backslashes and empty ones come back as stored
// through every editing command.
TEST_F(Lists, AwkwardElementsSurviveEditing) {
    // The empty value comes first on purpose: appending it to a variable that does not exist yet
    // must still give one element.
    const std::vector<std::string> values = {"",    "a b", "x\ty", "{",    "}",   "a{b",  "\\",    "a\\",
                                             "\"",  "$v",  "[x]",  "{}",  "{a b}", "; c", "line\nbreak"};
    const int n = static_cast<int>(values.size());
    // The handler is called directly because eval would substitute $v and [x] before lappend saw
    // them.
    for (const std::string& v : values) EXPECT_EQ(run(moxelCommandLAppend, {"lappend", "l", v}), MOXEL_OK);
    std::string list = get("l");
    // The count is checked before the elements: wrong quoting could split one value or join two,
    // and each later index would then be off.
    ASSERT_EQ(length(list), n) << list;
    for (int i = 0; i < n; ++i) EXPECT_EQ(element(list, i), values[static_cast<size_t>(i)]) << list;

    // lrange and lreverse keep each element.
    ASSERT_EQ(run(moxelCommandLRange, {"lrange", list, "0", "end"}), MOXEL_OK);
    std::string ranged = result();
    ASSERT_EQ(run(moxelCommandLReverse, {"lreverse", list}), MOXEL_OK);
    std::string reversed = result();
    // Reversing mirrors the position: with the 15 values here, element 0 is found again at 14.
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(element(ranged, i), values[static_cast<size_t>(i)]) << ranged;
        EXPECT_EQ(element(reversed, n - 1 - i), values[static_cast<size_t>(i)]) << reversed;
    }

    // lset stores each awkward value in the middle of a plain list.
    for (const std::string& v : values) {
        // A fresh list each time keeps a badly quoted value from spoiling the next round.
        put("s", "p q r");
        ASSERT_EQ(run(moxelCommandLSet, {"lset", "s", "1", v}), MOXEL_OK) << v;
        std::string s = get("s");
        // The length and both neighbours are checked too, because a stray brace or quote in the
        // value could swallow r.
        EXPECT_EQ(length(s), 3) << s;
        EXPECT_EQ(element(s, 0), "p") << s;
        EXPECT_EQ(element(s, 1), v) << s;
        EXPECT_EQ(element(s, 2), "r") << s;
        // lreplace with the value as the new element, then lremove takes it out again.
        ASSERT_EQ(run(moxelCommandLReplace, {"lreplace", "p q r", "1", "1", v}), MOXEL_OK);
        std::string replaced = result();
        EXPECT_EQ(element(replaced, 1), v) << replaced;
        // With p gone the awkward value moves to the front, so lremove must quote it correctly as
        // the first element.
        ASSERT_EQ(run(moxelCommandLRemove, {"lremove", replaced, "p"}), MOXEL_OK);
        EXPECT_EQ(element(result(), 0), v) << result();
    }

    // lremove of one element and lsort keep all the others.
    ASSERT_EQ(run(moxelCommandLRemove, {"lremove", list, "a b"}), MOXEL_OK);
    std::string removed = result();
    // One of 15 elements goes, leaving 14. The empty value stays at 0 and the tab value moves from
    // 2 to 1.
    EXPECT_EQ(length(removed), n - 1) << removed;
    EXPECT_EQ(element(removed, 0), "");
    EXPECT_EQ(element(removed, 1), "x\ty");
    ASSERT_EQ(run(moxelCommandLSort, {"lsort", list}), MOXEL_OK);
    std::string sorted = result();
    ASSERT_EQ(length(sorted), n) << sorted;
    std::vector<std::string> expect = values;
    // std::sort on strings compares bytes, which is the order lsort must give without options,
    // empty value first.
    std::sort(expect.begin(), expect.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(element(sorted, i), expect[static_cast<size_t>(i)]) << sorted;
}

TEST_F(Lists, LappendBuildsTheVariable) {
    // Creates q, which did not exist, and gives the whole new value as the result.
    EXPECT_EQ(eval("lappend q {a b} c"), MOXEL_OK);
    EXPECT_EQ(result(), "{a b} c");
    EXPECT_EQ(eval("lappend q {}"), MOXEL_OK);
    EXPECT_EQ(get("q"), "{a b} c {}");
    // An existing but empty value counts as a list of no elements, so x is stored without a
    // leading blank or {}.
    put("w", "");
    EXPECT_EQ(eval("lappend w x"), MOXEL_OK);
    EXPECT_EQ(get("w"), "x");
    EXPECT_EQ(eval("lappend ::g one"), MOXEL_OK);
    EXPECT_EQ(get("::g"), "one");
    // A link made by upvar writes its target.
    ASSERT_NE(moxelPushCallFrame(&interp, "p"), nullptr);
    EXPECT_EQ(eval("upvar w alias"), MOXEL_OK);
    EXPECT_EQ(eval("lappend alias y"), MOXEL_OK);
    moxelDropCallFrame(&interp);
    EXPECT_EQ(get("w"), "x y");
    // An array has no single value to append to, so the command must refuse it.
    EXPECT_EQ(eval("array_set arr {k v}"), MOXEL_OK);
    EXPECT_EQ(eval("lappend arr z"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "lappend: Can't lappend to existing var type in arr at level 0 in root\r\n");
}

// name(subscript) works on the array element, never on a variable spelled so.
TEST_F(Lists, ElementNames) {
    EXPECT_EQ(eval("array_set a {k {p q}}"), MOXEL_OK);
    EXPECT_EQ(eval("lappend a(k) {r s}"), MOXEL_OK);
    EXPECT_EQ(result(), "p q {r s}");
    EXPECT_EQ(eval("lset a(k) 0 Z"), MOXEL_OK);
    EXPECT_EQ(eval("set a(k)"), MOXEL_OK);
    EXPECT_EQ(result(), "Z q {r s}");
    // Index 9 is outside the three elements; the next lines check that the array element was not
    // rewritten.
    EXPECT_EQ(eval("lset a(k) 9 Z"), MOXEL_ERROR);
    EXPECT_EQ(eval("set a(k)"), MOXEL_OK);
    EXPECT_EQ(result(), "Z q {r s}");
    // A new subscript in an existing array is created by the append, just as a plain variable is.
    EXPECT_EQ(eval("lappend a(new) x"), MOXEL_OK);
    EXPECT_EQ(eval("set a(new)"), MOXEL_OK);
    EXPECT_EQ(result(), "x");
    // Looks for a variable literally spelled a(k), which the commands above must not have made.
    EXPECT_EQ(get("a(k)"), "<none>");
    // A plain variable keeps its value.
    put("plain", "5");
    EXPECT_EQ(eval("lappend plain(k) x"), MOXEL_ERROR);
    EXPECT_EQ(eval("lset plain(k) 0 x"), MOXEL_ERROR);
    EXPECT_EQ(get("plain"), "5");
}

TEST_F(Lists, LsetForms) {
    // In three elements end-2 is index 0. An empty index and no index at all both replace the
    // whole value, and a new element with a blank in it is braced.
    const Case cases[] = {
        {"lset x 1 Z", "a Z c", 0},        {"lset x end Z", "a b Z", 0},     {"lset x end-2 Z", "Z b c", 0},
        {"lset x {} whole", "whole", 0},   {"lset x whole", "whole", 0},     {"lset x 1 {}", "a {} c", 0},
        {"lset x 2 {p q}", "a b {p q}", 0}};
    for (const Case& c : cases) {
        put("x", "a b c");
        EXPECT_EQ(eval(c.script), c.code) << c.script;
        EXPECT_EQ(get("x"), c.expected) << c.script;
    }
    put("x", "a {b c}");
    // The path 1 0 goes into element 1, which is {b c}, replaces its element 0 and braces the
    // inner list again.
    EXPECT_EQ(eval("lset x {1 0} Z"), MOXEL_OK);
    EXPECT_EQ(get("x"), "a {Z c}");
    EXPECT_EQ(result(), "a {Z c}");
    EXPECT_EQ(eval("lset x 1 1 Y"), MOXEL_OK);  // the index words joined
    EXPECT_EQ(get("x"), "a {Z Y}");
    // A failure at an inner level leaves the whole value as it was.
    put("x", "a  {b   c}");
    // Element 1 exists but has no index 7, so the failure comes one level down. The extra blanks
    // in the value would reveal a list that had been split and written back.
    EXPECT_EQ(eval("lset x {1 7} Z"), MOXEL_ERROR);
    EXPECT_EQ(get("x"), "a  {b   c}");
    // A variable created for a failing lset goes again.
    EXPECT_EQ(eval("lset fresh 3 Z"), MOXEL_ERROR);
    EXPECT_EQ(get("fresh"), "<none>");
    // Without an index there is nothing to be out of range, so the new variable stays.
    EXPECT_EQ(eval("lset fresh2 Z"), MOXEL_OK);
    EXPECT_EQ(get("fresh2"), "Z");
}

TEST(LSetNested, Statuses) {
    // A row uses as many entries as its levels say: one level uses index 1 alone, two go on to
    // index 0 inside it.
    const int32_t path[] = {1, 0};
    struct {
        const char* text;
        int levels;
        const char* expected;  // NULL: fails
        int status;
    } cases[] = {
        {"  a {b c}\t", 2, "a {Z c}", 0}, {"a", 2, nullptr, 1},  {"a {b c}", 0, nullptr, 2},
        {"a", 1, nullptr, 3},             {"a b", 1, "a Z", 0},    {"", 1, nullptr, 3},
    };
    // An index past the end gives status 1 if a deeper level follows and 3 at the last level, as
    // the two rows with "a" show. Zero levels give 2. On success the blanks around the list are
    // dropped.
    for (auto& c : cases) {
        // The function takes writable text, so it gets a copy, which the test still owns and frees
        // afterwards.
        char* text = strdup(c.text);
        // The starting -1 is none of the expected codes, so a status that was never written shows
        // up.
        int current = 0, status = -1;
        char* out = moxelLSetNested(text, path, c.levels, &current, "Z", &status);
        EXPECT_EQ(status, c.status) << c.text;
        // The level counter must be back at 0 after failures as well as successes.
        EXPECT_EQ(current, 0);
        if (c.expected) {
            ASSERT_NE(out, nullptr) << c.text;
            EXPECT_STREQ(out, c.expected);
        } else {
            EXPECT_EQ(out, nullptr) << c.text;
        }
        // The result belongs to the caller. On a failing row out is null, which free() accepts.
        free(out);
        free(text);
    }
}

// Constants are never changed by the list commands that edit variables.
TEST_F(Lists, ConstantsStayAsTheyAre) {
    // The trailing blanks matter: lcount -var trims them from a variable, so their survival at the
    // end shows that counting a constant leaves it alone.
    ASSERT_EQ(moxelSetConst(&interp, "k", "a b  \t", 0, 0), 0);
    EXPECT_EQ(eval("lappend k c"), MOXEL_ERROR);
    EXPECT_EQ(eval("lset k 0 Z"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "lset: Variable 'k', object type const not handled at level 0 in root\r\n");
    EXPECT_EQ(eval("lremove k a -var"), MOXEL_ERROR);
    EXPECT_EQ(eval("lcount k -var"), MOXEL_OK);
    EXPECT_EQ(result(), "2");
    EXPECT_EQ(get("k"), "a b  \t");
}

TEST_F(Lists, VariableForms) {
    // Counting with -var has a side effect: the trailing blanks, tab and line end are cut from the
    // stored value.
    put("t", "a b \t\r\n");
    EXPECT_EQ(eval("lcount t -var"), MOXEL_OK);
    EXPECT_EQ(result(), "2");
    EXPECT_EQ(get("t"), "a b");

    put("r", "a b a c");
    // With -all both a's go in one call; without it, as below, one match is removed per call.
    EXPECT_EQ(eval("lremove r a -var -all"), MOXEL_OK);
    EXPECT_EQ(get("r"), "b c");
    EXPECT_EQ(eval("lremove r b -var"), MOXEL_OK);
    EXPECT_EQ(get("r"), "c");
    // Removing the last element leaves an empty variable, not a missing one.
    EXPECT_EQ(eval("lremove r c -var"), MOXEL_OK);
    EXPECT_EQ(get("r"), "");
    // A missing variable is no error for lremove -var, but the old result must be replaced by an
    // empty one.
    moxelSetResult(&interp, "stale", 0);
    EXPECT_EQ(run(moxelCommandLRemove, {"lremove", "missing", "a", "-var"}), MOXEL_OK);
    EXPECT_EQ(result(), "");

    // lsort sorts the value of a variable the list word names.
    put("names", "c a b");
    EXPECT_EQ(eval("lsort names"), MOXEL_OK);
    EXPECT_EQ(result(), "a b c");

    // With too few elements, y receives the two characters {} and not an empty value.
    EXPECT_EQ(eval("lassign {1} x y"), MOXEL_OK);
    EXPECT_EQ(get("x"), "1");
    EXPECT_EQ(get("y"), "{}");

    // Splitting into characters returns the count 3, so the subscripts run from 0 to 2.
    EXPECT_EQ(eval("split abc {} -array chars"), MOXEL_OK);
    EXPECT_EQ(result(), "3");
    EXPECT_EQ(eval("set chars(0)"), MOXEL_OK);
    EXPECT_EQ(result(), "a");
    EXPECT_EQ(eval("set chars(2)"), MOXEL_OK);
    EXPECT_EQ(result(), "c");
    // In contrast to the split into characters, a split at separators into an array leaves the
    // result as it was.
    moxelSetResult(&interp, "kept", 0);
    EXPECT_EQ(run(moxelCommandSplit, {"split", "a,,b", ",", "-array", "fields"}), MOXEL_OK);
    EXPECT_EQ(result(), "kept");
    // An empty field is stored as an empty string; in list form it would be written {}.
    EXPECT_EQ(eval("set fields(1)"), MOXEL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(eval("set fields(2)"), MOXEL_OK);
    EXPECT_EQ(result(), "b");
    // Even empty text makes one array element, at subscript 0.
    EXPECT_EQ(eval("split {} , -array none"), MOXEL_OK);
    EXPECT_EQ(eval("set none(0)"), MOXEL_OK);
    EXPECT_EQ(result(), "");

    // lrange with an empty range sets no result.
    moxelSetResult(&interp, "kept", 0);
    // Start 2 after end 1 is accepted here, although lreplace treats the same pair as an error.
    EXPECT_EQ(run(moxelCommandLRange, {"lrange", "a b c", "2", "1"}), MOXEL_OK);
    EXPECT_EQ(result(), "kept");
}

TEST_F(Lists, LrandDraws) {
    EXPECT_EQ(eval("lrand {}"), MOXEL_OK);
    EXPECT_EQ(result(), "");
    // A list of one element must still answer with -norepeat, where there is no other element to
    // choose.
    EXPECT_EQ(eval("lrand {only} -norepeat"), MOXEL_OK);
    EXPECT_EQ(result(), "only");
    // Empty equals none of the elements, so the first draw passes the comparison.
    std::string previous;
    bool seen[3] = {false, false, false};
    // After two different draws, each later one picks between two elements. If both are equally
    // likely, missing the third in all 58 remaining draws has a chance of 1 in 2^58.
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(eval("lrand {a b c} -norepeat"), MOXEL_OK);
        std::string r = result();
        // An ASSERT, because the first letter is used as an index into seen just below.
        ASSERT_TRUE(r == "a" || r == "b" || r == "c") << r;
        EXPECT_NE(r, previous);
        seen[r[0] - 'a'] = true;
        previous = r;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// The split cache answers by content: texts of one length and different bytes never mix.
TEST_F(Lists, CachedSplitsFollowTheText) {
    // Both texts are five bytes long, as is abcde below, so a cache that compared lengths alone
    // would answer b for the second.
    EXPECT_EQ(element("a b c", 1), "b");
    EXPECT_EQ(element("a x c", 1), "x");
    EXPECT_EQ(length("a x c"), 3);
    EXPECT_EQ(length("abcde"), 1);
    std::string big;
    // The blank after the last number must not count as another element.
    for (int i = 0; i < 3000; ++i) big += std::to_string(i) + " ";
    EXPECT_EQ(length(big), 3000);
    big[0] = '7';  // same length, other content
    EXPECT_EQ(element(big, 0), "7");
    EXPECT_EQ(length("{" + big + "}"), 1);
    // Read again after a different text was split, so the answer must still belong to big.
    EXPECT_EQ(element(big, 2999), "2999");
    // The same check for lrange: two texts of one length, one right after the other.
    ASSERT_EQ(run(moxelCommandLRange, {"lrange", "a b c", "1", "1"}), MOXEL_OK);
    EXPECT_EQ(result(), "b");
    ASSERT_EQ(run(moxelCommandLRange, {"lrange", "a q c", "1", "1"}), MOXEL_OK);
    EXPECT_EQ(result(), "q");
}

TEST(SortList, DirectCalls) {
    // Null, empty and blank texts have nothing to sort and give a null pointer, not an empty
    // string.
    EXPECT_EQ(moxelSortList(nullptr, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(moxelSortList("", 1, 0, 0, 0), nullptr);
    EXPECT_EQ(moxelSortList("   ", 1, 0, 0, 0), nullptr);
    struct {
        const char* text;
        uint16_t order, nocase, integer, real;
        const char* expected;
    } cases[] = {
        {"b A c", 1, 1, 0, 0, "A b c"},
        {"b A c", 2, 1, 0, 0, "c b A"},
        {" 3 -2 +1 ", 1, 0, 1, 0, "-2 +1 3"},
        {"9223372036854775807 -9223372036854775808 0", 0, 0, 1, 0, "9223372036854775807 0 -9223372036854775808"},
        {"1e3 2.5 -0.5", 1, 0, 0, 1, "-0.5 2.5 1e3"},
        {"{b c} {a d}", 1, 0, 0, 0, "{a d} {b c}"},
    };
    for (auto& c : cases) {
        // Numbers keep their spelling, such as 1e3, since the comparison uses the value and the
        // output the text. The row with the two 64-bit limits needs a real comparison, because
        // their difference would overflow.
        char* out = moxelSortList(c.text, c.order, c.nocase, c.integer, c.real);
        ASSERT_NE(out, nullptr) << c.text;
        EXPECT_STREQ(out, c.expected);
        // The returned text is allocated for the caller, who must free it.
        free(out);
    }
}

// Appends grow the value in place; a sort of 100,000 integers is one sort; repeated reads of one
// long list split it once. (Each lappend still copies the whole value into the result.)
TEST_F(Lists, LongListsStayFast) {
    auto start = std::chrono::steady_clock::now();
    // The numbers stay below 1000000, so six digits and the closing zero fit easily.
    char word[16];
    // Handlers take char* words, so the name and the command are writable arrays, not string
    // literals.
    char name[] = "big";
    char cmd[] = "lappend";
    // A fixed start gives the same numbers on each run. Unsigned arithmetic wraps by definition,
    // so the large products are well defined.
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short periods; the shift leaves them
        // out.
        snprintf(word, sizeof word, "%u", (x >> 8) % 1000000u);
        char* argv[] = {cmd, name, word, nullptr};
        // Calling the handler keeps the script parser out of the measured time.
        ASSERT_EQ(moxelCommandLAppend(&interp, 3, argv, nullptr), MOXEL_OK);
    }
    EXPECT_EQ(length(get("big")), 20000);
    std::string list;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        list += std::to_string((x >> 8) % 1000000u) + " ";
    }
    ASSERT_EQ(run(moxelCommandLSort, {"lsort", "-integer", list}), MOXEL_OK);
    std::string sorted = result();
    EXPECT_EQ(length(sorted), 100000);
    long long previous = -1;
    // Every 50th element is sampled, the last at 1999 * 50 = 99950, inside the 100,000. As the
    // list text does not change, the reads should reuse one split.
    for (int i = 0; i < 2000; ++i) {
        long long value = std::atoll(element(sorted, i * 50).c_str());
        // Equal neighbours are allowed, since 100,000 draws from a million numbers are bound to
        // contain duplicates in practice.
        EXPECT_LE(previous, value);
        previous = value;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Wide enough for a slow machine, yet splitting the long list again for each read would add up
    // against it.
    EXPECT_LT(seconds, 20.0);
    std::printf("20,000 appends, one sort of 100,000, 2000 reads: %.3f s\n", seconds);
}

}  // namespace
