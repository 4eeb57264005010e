// The array command: every subcommand through the evaluator, and the foreach iterator with bodies
// that change the array under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../platform/stream_capture.h"
#include "commands/array_cmd.h"
#include "commands/arrays.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/hash_table.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Stand-ins for control words the bodies below use, for builds that do not have them yet.
int test_break(moxelInterp*, int, char**, void*) { return MOXEL_BREAK; }
int test_continue(moxelInterp*, int, char**, void*) { return MOXEL_CONTINUE; }
// Leaves a message as well as the code, so that a loop body can fail on purpose.
int test_error(moxelInterp* interp, int, char**, void*) {
    moxelSetResult(interp, "boom", 0);
    return MOXEL_ERROR;
}

class ArrayCmdTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        // The base goes first because the registrations below need its interpreter; TearDown keeps
        // the reverse order.
        InterpFixture::SetUp();
        moxelRegisterCommand(&interp, "break", test_break, nullptr, 0);
        moxelRegisterCommand(&interp, "continue", test_continue, nullptr, 0);
        moxelRegisterCommand(&interp, "error", test_error, nullptr, 0);
    }
    void TearDown() override {
        // This flag is global and outlives the interpreter, so it is put back here lest it reach
        // the next test.
        g_verbose = 0;
        InterpFixture::TearDown();
    }

    // The script's result, "ERR(code)" when it did not end with code 0.
    std::string run(const char* script) {
        int code = eval(script);
        // Any other code hides the result text, which lets one table column hold both answers and
        // failures. MOXEL_ERROR shows up as "ERR(1)".
        return code == MOXEL_OK ? result() : "ERR(" + std::to_string(code) + ")";
    }
    // The array command called directly: the result stays when the command sets none.
    int array(std::vector<std::string> words) {
        return moxel_test::call_handler(&interp, moxelCommandArray, std::move(words));
    }
    bool exists(const char* name) { return moxelGetVar(&interp, name, -1) != nullptr; }
    std::string element(const char* name, const char* sub) { return element_text(name, sub, "<missing>", ""); }
    // Subscripts in table order.
    std::vector<std::string> table_keys(const char* name) {
        // Goes through the buckets from 0 up and down each chain from its head. Tests build their
        // expected order from this list, so they hold whatever the hash function does.
        std::vector<std::string> keys;
        moxelVar* v = moxelGetVar(&interp, name, -1);
        // A missing or plain variable gives an empty list instead of a null dereference.
        if (!v || !v->table) return keys;
        for (int32_t b = 0; b < v->table->table_size; b++)
            for (hash_node* n = v->table->buckets[b]; n; n = n->next) keys.push_back(n->key);
        return keys;
    }
};

struct ScriptCase {
    const char* script;
    const char* want;  // result, or "ERR(n)"
};

TEST_F(ArrayCmdTest, ExistsAndSize) {
    ASSERT_EQ(MOXEL_OK, eval("array set a {x 1 (y) 2}; set plain 5"));
    capture::pipe_stream out;
    // A well-formed reference to a missing element answers 0, but an empty or unclosed subscript
    // is an error. In a((y)) the inner parentheses belong to the key. Subcommand names are matched
    // with case, so EXISTS fails.
    ScriptCase cases[] = {
        {"array exists a(x)", "1"},   {"array exists a(z)", "0"},   {"array exists a", "1"},
        {"array exists nope", "0"},   {"array exists plain", "0"},  {"array is_set a(x)", "1"},
        {"array existing a", "1"},    {"array exists a((y))", "1"}, {"array exists a()", "ERR(1)"},
        {"array exists a(x", "ERR(1)"}, {"array size a", "2"},      {"array EXISTS a", "ERR(1)"},
    };
    for (auto& c : cases) EXPECT_EQ(c.want, run(c.script)) << c.script;
    // Evaluated again because run() hides the result of a failed script, and here the 0 left
    // beside the error is what counts.
    EXPECT_EQ(MOXEL_ERROR, eval("array exists a()"));
    EXPECT_EQ("0", result());

    // Planted so that the call below can be seen to leave the result alone; an empty text or a 0
    // would replace it.
    moxelSetResult(&interp, "stale", 0);
    EXPECT_EQ(MOXEL_OK, array({"array", "size", "nope"}));
    EXPECT_EQ("stale", result());  // a missing array gives no result

    EXPECT_EQ(MOXEL_OK, eval("array set n {k 1} -nocase"));
    EXPECT_EQ("1", run("array exists n(K)"));  // the array's own ignore_case
}

TEST_F(ArrayCmdTest, GetAndNamesFollowTableOrderAndPatterns) {
    ASSERT_EQ(MOXEL_OK, eval("array set a {b1 one b2 two c three}"));
    std::string want_get, want_names;
    // The expected texts come from the table's own order, as b1 and b2 may stand either way round.
    // The key c does not match b* and is left out.
    for (const std::string& k : table_keys("a")) {
        if (k != "b1" && k != "b2") continue;
        // One test serves both texts, since they are empty at the same time.
        if (!want_get.empty()) want_get += " ", want_names += " ";
        want_get += k + " " + element("a", k.c_str());
        want_names += k;
    }
    EXPECT_EQ(want_get, run("array get a b*"));
    EXPECT_EQ(want_names, run("array names a b*"));
    // With -exact the star is an ordinary character, and no key is spelt b* until the next script
    // adds it.
    EXPECT_EQ("", run("array get a b* -exact"));
    ASSERT_EQ(MOXEL_OK, eval("array set a {b* star}"));
    EXPECT_EQ("b* star", run("array get a b* -exact"));
    // Option words are matched without case. Here -nocase lets B* find b*, while -EXACT keeps b1
    // and b2 out.
    EXPECT_EQ("b*", run("array names a B* -EXACT -nocase"));
    EXPECT_EQ("", run("array names a zz*"));
    // The -pair form braces each entry and leaves a blank after the last one too.
    EXPECT_EQ("{c three} ", run("array get a c -pair"));
    EXPECT_EQ("{c} ", run("array names a c -pair"));

    capture::pipe_stream out;
    // A missing array is an error, unlike a pattern without matches, which gives an empty text.
    EXPECT_EQ("ERR(1)", run("array get nope"));
    EXPECT_EQ("ERR(1)", run("array names nope"));
}

TEST_F(ArrayCmdTest, GetRoundTripsAwkwardValues) {
    // Each of these would upset a list if copied unquoted: blanks, an empty text, a lone brace, a
    // substitution, a line break, an open quote and a final backslash.
    const char* pairs[][2] = {{"k1", "a b"}, {"k2", ""},      {"k 3", "x\tz"},   {"k4", "q{"},
                              {"k5", "$v[x]"}, {"k6", "a\nb"}, {"k}", "\"open"}, {"k7", "back\\"}};
    // Stored by a direct call, so that no script parsing can alter the texts before the round trip
    // starts.
    for (auto& p : pairs) ASSERT_EQ(0, moxelSetArrayElement(&interp, "a", p[0], p[1], 0, 0, 0));
    ASSERT_EQ(MOXEL_OK, eval("array set b [array get a]"));
    for (auto& p : pairs) EXPECT_EQ(p[1], element("b", p[0])) << p[0];
    EXPECT_EQ("8", run("array size b"));
    // The comma operator runs the set first and drops its code. There is a single element with key
    // "c d", so table order does not matter.
    EXPECT_EQ("{c d} {e f}", (eval("array set c {{c d} {e f}}"), run("array get c")));
}

TEST_F(ArrayCmdTest, SortAndList) {
    // 3000000000 is past 2147483647, so a numeric sort that went through a signed 32-bit integer
    // would put it in the wrong place.
    ASSERT_EQ(MOXEL_OK, eval("array set n {a 9 b 10 c 3000000000}"));
    EXPECT_EQ("3000000000 10 9", run("array sort n -numeric -reverse"));
    EXPECT_EQ("9 10 3000000000", run("array sort n -numeric"));
    // Without -numeric the values compare as text, character by character: 1, then 3, then 9.
    EXPECT_EQ("10 3000000000 9", run("array sort n"));
    // -normal wins over -reverse even though -reverse comes after it.
    EXPECT_EQ("9 10 3000000000", run("array sort n -numeric -normal -reverse"));
    // This sorts the subscripts themselves; sorted by their values as text they would come out as
    // b c a.
    EXPECT_EQ("a b c", run("array sort n -names"));

    ASSERT_EQ(MOXEL_OK, eval("array set t {1 Beta 2 alpha 3 {gamma ray}}"));
    // The default text sort ignores case: by byte value, B (66) would come before a (97).
    EXPECT_EQ("alpha Beta {gamma ray}", run("array sort t"));
    std::string listed;
    // list does not sort, so the expected text is the table's own order.
    for (const std::string& k : table_keys("t")) listed += (listed.empty() ? "" : " ") + std::string(k);
    EXPECT_EQ(listed, run("array list t -names"));

    // With a destination the result becomes the number of items, and the sorted list goes to the
    // variable.
    EXPECT_EQ("3", run("array sort t out"));
    EXPECT_EQ("alpha Beta {gamma ray}", run("set out"));
    // -array writes numbered elements instead of a list, counting from 0, so in reverse order
    // alpha ends up at 2.
    EXPECT_EQ("3", run("array sort t -reverse -array r"));
    EXPECT_EQ("gamma ray", element("r", "0"));
    EXPECT_EQ("alpha", element("r", "2"));

    moxelSetResult(&interp, "stale", 0);
    EXPECT_EQ(MOXEL_ERROR, eval("array sort nope"));
}

TEST_F(ArrayCmdTest, Trim) {
    // The extra word is a set of characters, not a text to match. Blank and both brackets strip "
    // [xx] " down to xx; blank and [ on the left alone stop at the first x and leave "xx] ".
    struct Case {
        const char* command;
        const char* want;
    } cases[] = {
        {"array trim a", "[xx]"},          {"array trim a { []}", "xx"},     {"array trim a -left", "[xx] "},
        {"array trim a -right", "  [xx]"}, {"array trim a { [} -left", "xx] "}, {"array trim a {] } -right", "  [xx"},
    };
    for (auto& c : cases) {
        // Trimming changes the elements in place, so every case needs the value set afresh.
        ASSERT_EQ(MOXEL_OK, eval("array set a {k {  [xx] }}"));
        EXPECT_EQ(MOXEL_OK, eval(c.command)) << c.command;
        EXPECT_EQ(c.want, element("a", "k")) << c.command;
    }
    capture::pipe_stream out;
    EXPECT_EQ(MOXEL_ERROR, eval("array trim nope"));
}

TEST_F(ArrayCmdTest, SetintNumbersListsOnAndMayMakeAConstant) {
    // Numbering runs on from one list to the next: x and y take 5 and 6, so z from the second list
    // gets 7.
    ASSERT_EQ(MOXEL_OK, eval("array setint a {x y} {z} -base 5"));
    EXPECT_EQ("x", element("a", "5"));
    EXPECT_EQ("y", element("a", "6"));
    EXPECT_EQ("z", element("a", "7"));
    EXPECT_EQ("3", run("array size a"));

    ASSERT_EQ(MOXEL_OK, eval("array setint c {1 2} {3} -const"));
    EXPECT_EQ("3", element("c", "2"));
    capture::pipe_stream out;
    EXPECT_EQ(MOXEL_ERROR, eval("array set c {9 x}"));
    // An empty list is an error here and does not make an empty array.
    EXPECT_EQ(MOXEL_ERROR, eval("array setint e {}"));
}

TEST_F(ArrayCmdTest, BlankAndAppend) {
    // Three elements from 2 on are 2, 3 and 4; the check for 1 shows that nothing is written below
    // the start.
    EXPECT_EQ("3", run("array blank a 3 x -start 2"));
    for (const char* k : {"2", "3", "4"}) EXPECT_EQ("x", element("a", k));
    EXPECT_EQ("<missing>", element("a", "1"));
    // Without a value word the new elements hold an empty text.
    EXPECT_EQ("2", run("array blank e 2 -start 1"));
    EXPECT_EQ("", element("e", "1"));
    // A count of 0 succeeds but sets no result, which the planted text brings to light.
    moxelSetResult(&interp, "stale", 0);
    EXPECT_EQ(MOXEL_OK, array({"array", "blank", "z", "0", "v"}));
    EXPECT_EQ("stale", result());

    ASSERT_EQ(MOXEL_OK, eval("array setint src {s0 s1 s2}; array setint dst {d0 d1}"));
    // Appending numbers on from the destination's end: 0 and 1 are taken, so s0 lands at 2 and the
    // new size is 2 + 3 = 5.
    EXPECT_EQ("5", run("array append dst src"));
    EXPECT_EQ("s0", element("dst", "2"));
    EXPECT_EQ("s2", element("dst", "4"));
    EXPECT_EQ("7", run("array append dst src 2"));  // a count below the source size
    EXPECT_EQ("s1", element("dst", "6"));
    EXPECT_EQ("10", run("array append dst src 9"));  // too many: the whole source
    EXPECT_EQ("6", run("array append src src"));     // onto itself: the old elements only
    EXPECT_EQ("s2", element("src", "5"));
}

TEST_F(ArrayCmdTest, ItemAndFind) {
    ASSERT_EQ(MOXEL_OK, eval("array set a {Key v1 k2 apple k3 apricot k4 apple}"));
    capture::pipe_stream out;
    // item looks up a key and find looks up a value, giving back its key. A missing key yields the
    // default, or an empty text without one. A missing array is an error unless -nocomplain is
    // given, and then the default comes back.
    ScriptCase cases[] = {
        {"array item a Key", "v1"},
        {"array item a key", ""},
        {"array item a key -nocase", "v1"},
        {"array item a nokey dflt", "dflt"},
        {"array item nope k dflt -nocomplain", "dflt"},
        {"array item nope k dflt", "ERR(1)"},
        {"array find a apricot", "k3"},
        {"array find a APRICOT -nocase", "k3"},
        {"array find a zzz", ""},
        {"array find nope x", "ERR(1)"},
    };
    for (auto& c : cases) EXPECT_EQ(c.want, run(c.script)) << c.script;
    // Occurrences of a value count in table order.
    std::vector<std::string> apples;
    for (const std::string& k : table_keys("a"))
        if (element("a", k.c_str()) == "apple") apples.push_back(k);
    // Must stop the test when it fails, because apples[1] below needs two entries.
    ASSERT_EQ(2u, apples.size());
    EXPECT_EQ(apples[1], run("array find a apple 2"));
    std::string first_ap;
    // A search limited to position 0 can match only at the start, so this is a prefix test.
    for (const std::string& k : table_keys("a"))
        if (first_ap.empty() && element("a", k.c_str()).rfind("ap", 0) == 0) first_ap = k;
    // Only the first two characters count, so apz matches apple and apricot alike, and the first
    // of them in table order is the answer.
    EXPECT_EQ(first_ap, run("array find a apz -length 2"));

    ASSERT_EQ(MOXEL_OK, eval("set plain 1"));
    EXPECT_EQ("ERR(1)", run("array item plain k"));
    EXPECT_EQ("array item: Empty variable at level 0 in root\r\n", error_msg());
}

TEST_F(ArrayCmdTest, UnsetArraysElementsAndConstants) {
    capture::pipe_stream out;
    ASSERT_EQ(MOXEL_OK, eval("array set a {x 1 y 2 z 3}; array set b {k v}"));
    // The result is the number of elements removed.
    EXPECT_EQ("2", run("array unset a(x) a(y)"));
    EXPECT_EQ("z", run("array names a"));
    EXPECT_EQ("ERR(1)", run("array unset a()"));
    EXPECT_EQ("ERR(1)", run("array unset a(nokey)"));
    // -nocomplain turns the missing element into a success that removed nothing.
    EXPECT_EQ("0", run("array unset a(nokey) -nocomplain"));
    EXPECT_EQ("2", run("array unset a b"));
    EXPECT_FALSE(exists("a"));
    EXPECT_FALSE(exists("b"));
    EXPECT_EQ("ERR(1)", run("array unset a"));
    EXPECT_EQ("0", run("array unset a -nocomplain"));

    // A constant array resists a bare unset, but either -nocomplain or -const removes it. It is
    // built again in between so that each option is tried on a constant.
    ASSERT_EQ(MOXEL_OK, eval("array set c {k v} -const"));
    EXPECT_EQ("ERR(1)", run("array unset c"));
    EXPECT_TRUE(exists("c"));
    EXPECT_EQ("1", run("array unset c -nocomplain"));
    EXPECT_FALSE(exists("c"));
    ASSERT_EQ(MOXEL_OK, eval("array set c {k v} -const"));
    EXPECT_EQ("1", run("array unset c -const"));
    EXPECT_FALSE(exists("c"));

    // The plain unset command hands arrays over to array unset.
    ASSERT_EQ(MOXEL_OK, eval("array set d {k v}; unset d"));
    EXPECT_FALSE(exists("d"));
}

TEST_F(ArrayCmdTest, UnsetThroughAGlobalLinkRemovesTheArray) {
    ASSERT_EQ(MOXEL_OK, eval("array set g {k v}"));
    // The extra frame acts as a running procedure, where g is not visible until global links it.
    moxelCallFrame* frame = moxelPushCallFrame(&interp, "p");
    ASSERT_NE(nullptr, frame);
    // The unset has to follow the link to the root's array; dropping just the link would leave g
    // behind for the last check.
    EXPECT_EQ(MOXEL_OK, eval("global g; array unset g"));
    // Back at the root, exists() looks at the original variable and not at the link.
    moxelDropCallFrame(&interp);
    EXPECT_FALSE(exists("g"));
}

TEST_F(ArrayCmdTest, ForeachVisitsEveryElementAndCleansUp) {
    ASSERT_EQ(MOXEL_OK, eval("array set a {x 1 y 2 z 3}"));
    // The first name receives the value and the second the subscript, so the text collected reads
    // key=value.
    ASSERT_EQ(MOXEL_OK, eval("set seen {}; array foreach a v s {append seen $s=$v,}"));
    std::string want;
    for (const std::string& k : table_keys("a")) want += k + "=" + element("a", k.c_str()) + ",";
    EXPECT_EQ(want, run("set seen"));
    EXPECT_FALSE(exists("v"));
    EXPECT_FALSE(exists("s"));

    // break ends the loop after one round without making foreach fail, and the loop variables are
    // still removed.
    EXPECT_EQ(MOXEL_OK, eval("set n 0; array foreach a v s {incr n; break}"));
    EXPECT_EQ("1", run("set n"));
    EXPECT_FALSE(exists("v"));
    EXPECT_FALSE(exists("s"));

    // The command after continue must not run: three rounds give 3, where falling through would
    // give 303.
    EXPECT_EQ(MOXEL_OK, eval("set n 0; array foreach a v {incr n; continue; incr n 100}"));
    EXPECT_EQ("3", run("set n"));

    capture::pipe_stream out;
    EXPECT_EQ(MOXEL_ERROR, eval("array foreach a v {error boom}"));
    EXPECT_FALSE(exists("v"));
    // A loop variable that already exists is refused. Each script below first removes the variable
    // the one before it left, so that it fails for its own reason.
    EXPECT_EQ(MOXEL_ERROR, eval("set v 1; array foreach a v {}"));
    EXPECT_EQ(MOXEL_ERROR, eval("unset v; set s 1; array foreach a v s {}"));
    EXPECT_EQ(MOXEL_ERROR, eval("unset s; array foreach nope v {}"));
    EXPECT_EQ(MOXEL_ERROR, eval("set plain 1; array foreach plain v {}"));
    EXPECT_NE(MOXEL_OK, eval("array foreach a v"));
    // An array without elements is an error for foreach, not a loop of no rounds.
    ASSERT_EQ(MOXEL_OK, eval("array create empty 10"));
    EXPECT_EQ(MOXEL_ERROR, eval("array foreach empty v {}"));
}

TEST_F(ArrayCmdTest, ForeachIsSafeWhenTheBodyChangesTheArray) {
    std::string script = "array set a {";
    // Every value is the number in its key, so k17 holds 17 and a key without its first letter
    // gives the value.
    for (int i = 0; i < 300; i++) script += "k" + std::to_string(i) + " " + std::to_string(i) + " ";
    script += "}";
    ASSERT_EQ(MOXEL_OK, eval(script.c_str()));
    // Taken before the loop runs, because the added elements make the table rebuild and may change
    // its order.
    std::vector<std::string> order = table_keys("a");

    // Removing the element ahead, adding many (the table grows and rebuilds), changing values.
    std::string body = "set n 0; set got {}\n"
                       "array foreach a v s {\n"
                       "  incr n\n"
                       "  array unset a(" + order[1] + ") -nocomplain\n"
                       "  array set a " + order[2] + " changed\n"
                       "  array set a new$n x\n"
                       "  append got $v,\n"
                       "}";
    // The first round visits order[0] and removes order[1] before its turn, so the second round
    // visits order[2], already changed. Later rounds try the same removal again, which is why it
    // needs -nocomplain.
    ASSERT_EQ(MOXEL_OK, eval(body.c_str()));
    EXPECT_EQ("299", run("set n"));  // the removed one is passed over, the new ones are not visited
    EXPECT_EQ("x", element("a", "new299"));
    // Values are read when their turn comes: the changed one shows its new text.
    std::string want = order[0].substr(1) + ",changed," + order[3].substr(1) + ",";
    // Only the first three visits are compared, as these cover the removed and the changed
    // element.
    EXPECT_EQ(want, run("set got").substr(0, want.size()));

    // The body removes the array itself: the walk stops cleanly.
    ASSERT_EQ(MOXEL_OK, eval("set n 0; array foreach a v {incr n; array unset a}"));
    EXPECT_EQ("1", run("set n"));
    EXPECT_FALSE(exists("a"));
}

TEST_F(ArrayCmdTest, CreateWalkStatisticsAndUnknownSubcommands) {
    capture::pipe_stream out;
    EXPECT_EQ(MOXEL_OK, eval("array create c 50"));
    EXPECT_EQ("1", run("array exists c"));
    EXPECT_EQ(MOXEL_ERROR, eval("array create d 0"));
    EXPECT_EQ(MOXEL_ERROR, eval("array frobnicate a"));
    EXPECT_NE(MOXEL_OK, eval("array item a"));  // too few words for item
    // Run again because the calls since then failed with messages of their own, and error_msg()
    // must show this one.
    EXPECT_EQ(MOXEL_ERROR, eval("array create d 0"));
    EXPECT_EQ("array create: size <=0 (try: array set) at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, eval("array frobnicate a"));
    EXPECT_EQ("array frobnicate: Not implemented at level 0 in root\r\n", error_msg());
    // Reading also empties the capture, so that the exact comparisons below start without the
    // error messages printed so far.
    out.text();

    // Four numbered elements and one named x: -integer prints just the numbered ones in rising
    // order, while the heading still counts all 5.
    ASSERT_EQ(MOXEL_OK, eval("array setint w {zero one two three}; array set w {x notint}"));
    EXPECT_EQ(MOXEL_OK, eval("array walk w -integer"));
    EXPECT_EQ("ARRAY WALK: w (5 elements)\n\n0:\t'zero'\n1:\t'one'\n2:\t'two'\n3:\t'three'\n", out.text());
    // The number limits how many elements are printed, not the count in the heading.
    EXPECT_EQ(MOXEL_OK, eval("array walk w 2 -integer"));
    EXPECT_EQ("ARRAY WALK: w (5 elements)\n\n0:\t'zero'\n1:\t'one'\n", out.text());
    // Only one value is looked for, which leaves the order and layout of this form open.
    EXPECT_EQ(MOXEL_OK, eval("array walk w -bare"));
    EXPECT_NE(std::string::npos, out.text().find("three"));
    EXPECT_EQ(MOXEL_OK, eval("array statistics w"));
    EXPECT_FALSE(out.text().empty());
    EXPECT_EQ(MOXEL_ERROR, eval("array walk nope"));
    EXPECT_EQ(MOXEL_ERROR, eval("array statistics nope"));
}

}  // namespace
