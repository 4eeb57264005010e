/*
 * Runs short scripts and direct C calls against one interpreter and compares values, results and
 * error texts with what is expected. Both fixtures build on InterpFixture, start with no commands
 * (Words::none) and register just the ones their tests use. Tests share the state held in interp:
 * its chain of call frames, its last result and the errorMsg variable. A script runs in
 * interp.callframe, so pushing, dropping or swapping that frame decides which variables a name
 * reaches. The later tests read one reference both directly and as a command word, and expect the
 * same answer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "core/compile.h"
#include "core/list_text.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/var_commands.h"
#include "core/vars.h"
#include "lib/hash_table.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Fixture for the variable commands. Tests open a procedure frame with enter() and must close it
// with leave() in reverse order; between the two, plain names mean the locals of that frame.
class Vars : public moxel_test::InterpFixture {
protected:
    Vars() : InterpFixture(Words::none) {}
    void SetUp() override {
        InterpFixture::SetUp();
        // Three words share the handler of set, but the inline tag is given to set alone. The
        // shorter rows leave their last fields zero.
        const moxelBuiltin words[] = {
            {"set", moxelCommandSet, 0, MOXEL_INLINE_SET}, {"=", moxelCommandSet},   {"variable", moxelCommandSet},
            {"setresult", moxelCommandSetResult}, {"upvar", moxelCommandUpvar}, {"global", moxelCommandGlobal},
            {"static", moxelCommandStatic}, {"uplevel", moxelCommandUplevel}, {"unset", moxelCommandUnset},
            {"append", moxelCommandAppend}, {"array_set", moxelCommandArraySet},
        };
        moxelRegisterBuiltins(&interp, words, static_cast<int>(std::size(words)), 0);
    }
    // A failed ASSERT between enter() and leave() ends the test with frames still pushed. The loop
    // drops them until the frame without a parent, the root, which is left for the base class.
    void TearDown() override {
        while (interp.callframe && interp.callframe->parent) moxelDropCallFrame(&interp);
        InterpFixture::TearDown();
    }

    int run(const std::string& script) { return eval(script); }
    // A null result gets its own text, so it can't pass for an empty one, and std::string is never
    // built from a null pointer.
    std::string result() override { return interp.result ? interp.result : "<null>"; }
    // Value of a variable as a script in the current frame reads it; "<none>" when missing.
    std::string get(const char* name) { return var_text(name, "<none>", "<null>"); }
    // The ASSERT returns from this helper only; the test that called it goes on even when the push
    // failed.
    void enter(const char* proc) { ASSERT_NE(moxelPushCallFrame(&interp, proc), nullptr); }
    void leave() { moxelDropCallFrame(&interp); }
};

TEST_F(Vars, SetReadsAndWritesPlainAndGlobalNames) {
    EXPECT_EQ(run("set x hello"), MOXEL_OK);
    EXPECT_EQ(result(), "hello");
    EXPECT_EQ(run("set x"), MOXEL_OK);
    EXPECT_EQ(result(), "hello");
    EXPECT_EQ(run("set missing"), MOXEL_ERROR);
    // A failed read also clears the result: the "hello" of the read before must not be left
    // standing.
    EXPECT_EQ(result(), "");
    EXPECT_EQ(error_msg(), "set: Variable 'missing' not found at level 0 in root\r\n");
    EXPECT_EQ(run("set e {}"), MOXEL_OK);
    EXPECT_EQ(get("e"), "");
    // The name "-" is accepted, but nothing is stored under it.
    EXPECT_EQ(run("set - anything"), MOXEL_OK);
    EXPECT_EQ(get("-"), "<none>");

    // In the new frame a plain name sees locals, and "::" reaches the root. After leave(), g
    // written as ::g is still there, while local went with its frame.
    enter("p");
    EXPECT_EQ(get("x"), "<none>");  // locals only
    EXPECT_EQ(get("::x"), "hello");
    EXPECT_EQ(run("set ::g 5"), MOXEL_OK);
    EXPECT_EQ(run("set local 1"), MOXEL_OK);
    leave();
    EXPECT_EQ(get("g"), "5");
    EXPECT_EQ(get("local"), "<none>");
}

TEST_F(Vars, ElementNamesOfSet) {
    struct Case {
        const char* script;
        int code;
        const char* result;
    };
    // The rows run in order on one interpreter, and later rows read what earlier ones stored:
    // a("k") finds the 1 that a(k) wrote. The result column is compared for successful rows only.
    const Case cases[] = {
        {"set a(k) 1", MOXEL_OK, "1"},
        {"set a(\"k\")", MOXEL_OK, "1"},  // quotes trimmed: the same element
        {"set a(x\\ y) 2", MOXEL_OK, "2"},
        {"set {a(x y)}", MOXEL_OK, "2"},
        {"set a()", MOXEL_ERROR, ""},
        {"set a(zz)", MOXEL_ERROR, ""},
        {"set s plain", MOXEL_OK, "plain"},
    };
    for (const Case& c : cases) {
        // Emptied before each row, so that a matching result must come from this script and not
        // from the one before.
        moxelSetResult(&interp, "", 0);
        EXPECT_EQ(run(c.script), c.code) << c.script;
        if (c.code == MOXEL_OK) {
            EXPECT_EQ(result(), c.result) << c.script;
        }
    }
    EXPECT_EQ(run("set a()"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "set: Syntax error 'a()' at level 0 in root\r\n");
    moxelVar* a = moxelGetVar(&interp, "a", -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->type, VAR_ARRAY);
}

TEST_F(Vars, ConstantsCannotBeChangedByAnyPath) {
    ASSERT_EQ(moxelSetConst(&interp, "c", "7", 0, 0), 0);
    // With the last argument 0 an existing name is refused with status 1 and keeps its value;
    // further down the same call with 1 replaces 7 by 8.
    EXPECT_EQ(moxelSetConst(&interp, "c", "8", 0, 0), 1);
    EXPECT_EQ(error_msg(), "const: Variable 'c' already exists at level 0 in root\r\n");
    EXPECT_EQ(run("set c 1"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "set: Variable 'c', object type 'const' not handled at level 0 in root\r\n");
    EXPECT_EQ(run("append c x"), MOXEL_ERROR);
    // Writing an element would turn c into an array, which is one more way to lose the constant,
    // so it must fail too.
    EXPECT_EQ(run("set c(1) x"), MOXEL_ERROR);
    EXPECT_EQ(moxelSetVar(&interp, "c", "9"), 1);
    EXPECT_EQ(run("unset c"), MOXEL_ERROR);
    EXPECT_EQ(get("c"), "7");
    // Through a link as well.
    enter("p");
    // Here c is a link in p to the constant in the root. The check has to look at the target, as
    // the link itself is not the constant.
    EXPECT_EQ(run("global c"), MOXEL_OK);
    EXPECT_EQ(run("set c 2"), MOXEL_ERROR);
    EXPECT_EQ(run("append c 2"), MOXEL_ERROR);
    leave();
    EXPECT_EQ(get("c"), "7");
    EXPECT_EQ(moxelSetConst(&interp, "c", "8", 0, 1), 0);
    EXPECT_EQ(get("c"), "8");
    // A plain unset was refused above; the -const option is what allows the removal.
    EXPECT_EQ(run("unset c -const"), MOXEL_OK);
    EXPECT_EQ(get("c"), "<none>");
}

// Many variables in one frame: the index must agree with the list after every kind of change.
TEST_F(Vars, IndexStaysRightThroughManyCreationsAndRemovals) {
    // Each value is twice its number, so a lookup that lands on the wrong record shows: v5 must
    // read 10, and neither v4 nor v6 could give that.
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        std::string name = "v" + std::to_string(i);
        ASSERT_EQ(moxelSetVar(&interp, name.c_str(), std::to_string(i * 2).c_str()), 0);
    }
    // Remove every other one, oldest first (never the head of the list).
    for (int i = 0; i < n; i += 2) {
        std::string name = "v" + std::to_string(i);
        // Success is 1 here, while moxelSetVar above answers 0 for success.
        ASSERT_EQ(moxelUnsetVar(&interp, name.c_str()), 1) << name;
    }
    for (int i = 0; i < n; ++i) {
        std::string name = "v" + std::to_string(i);
        std::string want = i % 2 ? std::to_string(i * 2) : "<none>";
        ASSERT_EQ(get(name.c_str()), want) << name;
    }
    // Records pushed behind the store's back are still found.
    moxelVar* foreign = moxelNewVarRecord("foreign", "f", 0);
    // The record has to point at the old head before it becomes the head, or the rest of the list
    // would be lost. The test leaves it to the frame and does not free it.
    foreign->next = interp.callframe->vars;
    interp.callframe->vars = foreign;
    EXPECT_EQ(get("foreign"), "f");
    // The list holds exactly the live names (dead records have NULL names).
    int live = 0;
    for (moxelVar* v = interp.callframe->vars; v; v = v->next)
        if (v->name) ++live;
    // 1500 odd names remain of 3000, and the foreign record makes 1501. errorMsg is added if it
    // exists, because it is a variable in this same root frame.
    EXPECT_EQ(live, n / 2 + 1 + (moxelGetVar(&interp, "errorMsg", -1) ? 1 : 0));
}

TEST_F(Vars, LinksReadAndWriteTheTargetItself) {
    ASSERT_EQ(run("set x 1"), MOXEL_OK);
    enter("p");
    ASSERT_EQ(run("upvar x"), MOXEL_OK);
    // "@0" counts from the root, so this names the root's x and links it as y. The frame p now has
    // two links, x and y, to one variable.
    ASSERT_EQ(run("upvar @0 x y"), MOXEL_OK);
    enter("q");
    ASSERT_EQ(run("upvar y z"), MOXEL_OK);  // link to a link
    ASSERT_EQ(run("set z 2"), MOXEL_OK);
    leave();
    EXPECT_EQ(get("x"), "2");
    EXPECT_EQ(get("y"), "2");
    // A write in the root frame shows through the links at once: no stale copy.
    moxelCallFrame* proc = interp.callframe;
    // Moving the pointer by hand runs the script in the root while p and its links stay alive. It
    // must be put back before leave(), which drops whichever frame is current.
    interp.callframe = proc->parent;
    ASSERT_EQ(run("set x 3"), MOXEL_OK);
    interp.callframe = proc;
    EXPECT_EQ(get("x"), "3");
    EXPECT_EQ(get("y"), "3");
    ASSERT_EQ(run("append y 4 -return"), MOXEL_OK);
    EXPECT_EQ(result(), "34");
    // Unsetting a link leaves the target.
    ASSERT_EQ(run("unset y"), MOXEL_OK);
    EXPECT_EQ(get("y"), "<none>");
    EXPECT_EQ(get("::x"), "34");
    // A target that goes leaves its links reading "not found".
    ASSERT_EQ(run("unset ::x"), MOXEL_OK);
    EXPECT_EQ(get("x"), "<none>");
    EXPECT_EQ(run("set x"), MOXEL_ERROR);
    // The old link no longer has a target, so this write makes a local of p and does not bring
    // back the root's x. The check after leave() confirms that.
    EXPECT_EQ(run("set x new"), MOXEL_OK);  // a fresh local
    leave();
    EXPECT_EQ(get("x"), "<none>");
}

TEST_F(Vars, UpvarCreatesMissingTargetsAndChecksLevels) {
    enter("p");
    ASSERT_EQ(run("upvar fresh"), MOXEL_OK);
    ASSERT_EQ(run("set fresh v"), MOXEL_OK);
    enter("q");
    enter("r");
    // Frames are root 0, p 1, q 2 and r 3. A number without "@" counts back from the current
    // frame: 3 - 2 = 1, which clashes with "::", and 3 - 3 = 0, which agrees with it.
    EXPECT_EQ(run("upvar 2 ::x"), MOXEL_ERROR);  // level 1 asked for, with a global name
    EXPECT_EQ(error_msg(),
              "upvar: Conflict between requested level 1 and global var prefix '::x' at level 0 in r\r\n");
    EXPECT_EQ(run("upvar 3 ::x"), MOXEL_OK);  // level 0: no conflict
    leave();
    // The variable was made in the root by the upvar in p. The link in q gets the name without the
    // "::" prefix.
    EXPECT_EQ(run("upvar ::fresh"), MOXEL_OK);
    EXPECT_EQ(get("fresh"), "v");
    EXPECT_EQ(run("upvar @0 fresh f2"), MOXEL_OK);
    EXPECT_EQ(run("upvar @0 fresh f2"), MOXEL_OK);  // the same link again changes nothing
    EXPECT_EQ(run("set other 1"), MOXEL_OK);
    // A link never replaces an ordinary local: other has a value of its own here, so the call is
    // refused. Repeating an identical link, as above, is fine.
    EXPECT_EQ(run("upvar @0 fresh other"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "upvar: 'other' already exists at level 0 in q\r\n");
    EXPECT_EQ(run("upvar @9 nothing here"), MOXEL_ERROR);
    EXPECT_EQ(run("upvar @9 nothing here -nocomplain"), MOXEL_OK);
    leave();
    leave();
    // Both frames with links are gone, yet the target they created belongs to the root and keeps
    // its value.
    EXPECT_EQ(get("fresh"), "v");
}

TEST_F(Vars, ElementLinksStoreIntoTheArray) {
    ASSERT_EQ(run("set a(k) 1"), MOXEL_OK);
    enter("p");
    // The link stands for one element, so set and append on e must change a(k) in the root's array
    // and not a copy.
    ASSERT_EQ(run("upvar a(k) e"), MOXEL_OK);
    EXPECT_EQ(get("e"), "1");
    ASSERT_EQ(run("set e 5"), MOXEL_OK);
    ASSERT_EQ(run("append e 6"), MOXEL_OK);
    ASSERT_EQ(run("set e {}"), MOXEL_OK);
    moxelCallFrame* proc = interp.callframe;
    interp.callframe = proc->parent;
    char* element = nullptr;
    // Read in the root, where the array lives, and straight from storage: it shows the stored form
    // of the empty text, which differs from what a script reads. The answer 1 means found.
    ASSERT_EQ(moxelGetArrayElement(&interp, "a", "k", &element, 0), 1);
    EXPECT_STREQ(element, "{}");  // an empty text is stored as "{}"
    ASSERT_EQ(run("set a(k) 9"), MOXEL_OK);
    interp.callframe = proc;
    EXPECT_EQ(get("e"), "9");
    leave();
}

TEST_F(Vars, ElementLinkSeesLaterWritesAndRemoval) {
    ASSERT_EQ(run("set a(k) 1"), MOXEL_OK);
    enter("p");
    ASSERT_EQ(run("upvar a(k) e"), MOXEL_OK);
    ASSERT_EQ(run("uplevel {set a(k) 7}"), MOXEL_OK);
    EXPECT_EQ(get("e"), "7");
    // The element goes while the link to it still exists, and e must then read as missing and not
    // show the old 7.
    ASSERT_EQ(run("uplevel {unset a(k)}"), MOXEL_OK);
    EXPECT_EQ(get("e"), "<none>");
    ASSERT_EQ(run("upvar a(new) n"), MOXEL_OK);  // created empty in the array
    EXPECT_EQ(get("n"), "");
    leave();
    // Read in the root after p is gone: the element that upvar created is a real member of the
    // array and outlives the link.
    EXPECT_EQ(run("set a(new)"), MOXEL_OK);
}

TEST_F(Vars, GlobalValueAndResult) {
    ASSERT_EQ(run("set b old"), MOXEL_OK);
    enter("p");
    // The value of -value goes to names that do not exist yet: a is created with 5, while b
    // already holds "old" and keeps it.
    ASSERT_EQ(run("global a b -value 5"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(get("a"), "5");
    EXPECT_EQ(get("b"), "old");
    // The local link takes the last part of the name, so deep in p is ns::deep in the root.
    ASSERT_EQ(run("global ns::deep"), MOXEL_OK);
    ASSERT_EQ(run("set deep 3"), MOXEL_OK);
    leave();
    EXPECT_EQ(get("a"), "5");
    EXPECT_EQ(get("ns::deep"), "3");
    // At the top level a global is the variable itself.
    EXPECT_EQ(run("global b"), MOXEL_OK);
    EXPECT_EQ(run("unset b"), MOXEL_OK);
    EXPECT_EQ(get("b"), "<none>");
}

TEST_F(Vars, StaticKeepsItsValueBetweenCalls) {
    for (int call = 0; call < 3; ++call) {
        enter("p");
        ASSERT_EQ(run("static n 0"), MOXEL_OK);
        ASSERT_EQ(run("append n x"), MOXEL_OK);
        leave();
    }
    // The storage is a root variable named after the procedure and the variable, which is why it
    // survives each leave() and can be read from here.
    moxelVar* n = moxelGetVar(&interp, "p::n", -1);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->is_protected);
    EXPECT_STREQ(n->value, "0xxx");  // the initial value applied once
    enter("p");
    ASSERT_EQ(run("static n 0"), MOXEL_OK);
    // n is a link in p, but its target is marked protected, so a plain unset is refused. The
    // -unset option of static is what clears the mark.
    EXPECT_EQ(run("unset n"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "unset: Static variable 'n' is protected at level 0 in p\r\n");
    EXPECT_EQ(run("static n -unset"), MOXEL_OK);
    leave();
    EXPECT_EQ(get("p::n") == "<none>", false);  // the global stays, no longer static
    EXPECT_FALSE(moxelGetVar(&interp, "p::n", -1)->is_protected);
}

TEST_F(Vars, UplevelRunsInTheChosenFrame) {
    enter("p");
    enter("q");
    // Without a level the script runs in the root, not in the caller p: g is still there when both
    // frames are gone. "uplevel 1" means p, so h is seen after the first leave() and is gone after
    // the second.
    ASSERT_EQ(run("uplevel {set g 1}"), MOXEL_OK);
    ASSERT_EQ(run("uplevel 1 {set h 2}"), MOXEL_OK);
    EXPECT_EQ(run("uplevel @7 {set never 1}"), MOXEL_ERROR);
    // The level in the message is not the frame's level: q is at frame level 2, as the next check
    // shows, and the text still says 0.
    EXPECT_EQ(error_msg(), "uplevel: Callframe 7 not found at level 0 in q\r\n");
    EXPECT_EQ(interp.callframe->level, 2);  // back in its own frame
    ASSERT_EQ(run("uplevel -5 {set low 1}"), MOXEL_ERROR);  // 2 - (-5) = 7: not found
    leave();
    EXPECT_EQ(get("h"), "2");
    leave();
    EXPECT_EQ(get("g"), "1");
    EXPECT_EQ(get("h"), "<none>");
}

TEST_F(Vars, UnsetOptionsAndResults) {
    ASSERT_EQ(run("set x 1"), MOXEL_OK);
    ASSERT_EQ(run("set a(k) 1"), MOXEL_OK);
    ASSERT_EQ(run("set a(j) 2"), MOXEL_OK);
    EXPECT_EQ(run("unset a(k)"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    // The array exists but the element does not, which is an error. With -nocomplain the status
    // becomes OK and the result "0" still tells that nothing was removed.
    EXPECT_EQ(run("unset a(zz)"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "unset: Error unsetting array element 'a(zz)' at level 0 in root\r\n");
    EXPECT_EQ(run("unset a(zz) -nocomplain"), MOXEL_OK);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(run("unset a(J) -nocase"), MOXEL_OK);
    EXPECT_EQ(run("unset nothing"), MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(run("unset -nocomplain x"), MOXEL_OK);  // an option first is still an option here
    EXPECT_EQ(get("x"), "<none>");
    // For a missing plain name -nocomplain gives the result "1", unlike the "0" for a missing
    // element above. The result alone therefore does not prove that a variable was there.
    EXPECT_EQ(run("unset nothing -nocomplain"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    ASSERT_EQ(run("set t1 a"), MOXEL_OK);
    ASSERT_EQ(run("set t2 b"), MOXEL_OK);
    ASSERT_EQ(run("set u c"), MOXEL_OK);
    EXPECT_EQ(run("unset t* -glob"), MOXEL_OK);
    EXPECT_EQ(get("t1"), "<none>");
    EXPECT_EQ(get("t2"), "<none>");
    EXPECT_EQ(get("u"), "c");
    // Both elements, k and j, are already gone, but the empty array remains a variable and can be
    // unset.
    EXPECT_EQ(run("unset a"), MOXEL_OK);  // an array goes whole
    EXPECT_EQ(get("a"), "<none>");
}

TEST_F(Vars, AppendForms) {
    EXPECT_EQ(run("append s a b c -return"), MOXEL_OK);
    EXPECT_EQ(result(), "abc");
    EXPECT_EQ(get("s"), "abc");
    EXPECT_EQ(run("append s d"), MOXEL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(get("s"), "abcd");
    ASSERT_EQ(run("set arr(k) x"), MOXEL_OK);
    EXPECT_EQ(run("append arr(k) y z"), MOXEL_OK);
    EXPECT_EQ(run("set arr(k)"), MOXEL_OK);
    EXPECT_EQ(result(), "xyz");
    // Clears the messages of earlier scripts, so that an empty text below proves the next failure
    // wrote none.
    moxelSetVar(&interp, "errorMsg", "");
    // A missing element makes append fail, whereas the missing plain variable s was simply created
    // at the top of this test.
    EXPECT_EQ(run("append arr(missing) x"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "");  // silent
    EXPECT_EQ(run("append arr() x"), MOXEL_ERROR);
    EXPECT_EQ(run("append arr x"), MOXEL_ERROR);  // not the array's marker text
    std::string big;
    // Many small appends to one value make its buffer grow again and again: 2000 times 10
    // characters must give exactly 20000.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(run("append big 0123456789"), MOXEL_OK);
    EXPECT_EQ(get("big").size(), 20000u);
}

TEST_F(Vars, IndirectForms) {
    ASSERT_EQ(run("set x y"), MOXEL_OK);
    ASSERT_EQ(run("set y z"), MOXEL_OK);
    ASSERT_EQ(run("set z end"), MOXEL_OK);
    ASSERT_EQ(run("set {a b} spaced"), MOXEL_OK);
    ASSERT_EQ(run("set arr(1) one"), MOXEL_OK);
    ASSERT_EQ(run("set i 1"), MOXEL_OK);
    struct Case {
        const char* text;
        const char* want;  // NULL: nothing resolves
    };
    // The texts are what follows the first "$" of a reference. With x = y, y = z and z = end, "$x"
    // reads x to get the name y and then gives z; one more "$" goes one step further to "end".
    const Case cases[] = {
        {"$x", "z"},            // $$x
        {"$$x", "end"},         // $$$x
        {"{x}", "y"},           // ${x}
        {"{a b}", "spaced"},    // ${a b}
        {"{arr(1)}", "one"},    // ${arr(1)}
        {"$nothere", nullptr},
        {"{nothere}", nullptr},
    };
    for (const Case& c : cases) {
        char* value = moxelVarValueForEval(&interp, c.text);
        if (c.want) {
            ASSERT_NE(value, nullptr) << c.text;
            EXPECT_STREQ(value, c.want) << c.text;
        } else {
            EXPECT_EQ(value, nullptr) << c.text;
        }
        // The value belongs to the caller and is freed here; for rows that resolve to nothing this
        // is free(NULL), which does nothing.
        free(value);
    }
    // Unlike the calls above, this one takes the reference with its leading "$", and it
    // substitutes the subscript: $i is 1, so arr(1) is read. The text returned is the caller's to
    // free.
    char* element = moxelResolveScopedRef(&interp, "$arr($i)");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element, "one");
    free(element);
    ASSERT_EQ(run("set arr(2) {}"), MOXEL_OK);
    element = moxelResolveScopedRef(&interp, "$arr(2)");  // an empty element is the empty text
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element, "");
    free(element);
    EXPECT_STREQ(moxelDeref(&interp, "$x"), "z");
    EXPECT_EQ(moxelDeref(&interp, "nothere"), nullptr);
    // Through the evaluator.
    ASSERT_EQ(run("set r $$x"), MOXEL_OK);
    EXPECT_EQ(get("r"), "z");
    ASSERT_EQ(run("set r ${a b}"), MOXEL_OK);
    EXPECT_EQ(get("r"), "spaced");
    ASSERT_EQ(run("set r $arr($i)"), MOXEL_OK);
    EXPECT_EQ(get("r"), "one");
}

TEST_F(Vars, HostileNamesGiveCleanAnswers) {
    // About a million "$" and 65536 "{" in a row. Code that called itself once per character could
    // run out of stack on such input.
    std::string dollars(1 << 20, '$');
    std::string braces(1 << 16, '{');
    std::string long_name(1 << 20, 'n');
    EXPECT_EQ(moxelVarValueForEval(&interp, dollars.c_str()), nullptr);
    // The answer is not checked, as any is accepted; freeing it works for a null pointer as well.
    free(moxelVarValueForEval(&interp, braces.c_str()));
    char* r = moxelResolveVarName(&interp, (braces + "x").c_str());
    free(r);
    EXPECT_EQ(moxelResolveScopedRef(&interp, "$a(((("), nullptr);
    EXPECT_EQ(moxelResolveScopedRef(&interp, "${${${"), nullptr);
    EXPECT_EQ(moxelLookupVar(&interp, "a((", nullptr, 0), 0);
    ASSERT_EQ(moxelSetVar(&interp, long_name.c_str(), "v"), 0);
    EXPECT_EQ(get(long_name.c_str()), "v");
    EXPECT_EQ(moxelUnsetVar(&interp, long_name.c_str()), 1);
    // Unbalanced or empty subscripts, a bare "::", and level numbers far beyond the range of a
    // 32-bit int.
    const char* scripts[] = {"set $$$", "set a((b)) 1", "set a(", "set a)(", "unset a(", "append a( x",
                             "upvar a(", "upvar a() b", "upvar @-99999999999999 x", "uplevel 99999999999999999 {}",
                             "set ::", "set :: 1", "upvar ::", "global ::"};
    for (const char* s : scripts) run(s);  // any answer, no crash
    SUCCEED();
}

TEST_F(Vars, BinaryValuesKeepTheirBytes) {
    // Zero bytes at positions 1 and 3 make strlen stop after "a", so a copy that relied on the
    // terminator would lose the rest. The checks therefore use the size and memcmp.
    const char bytes[] = {'a', 0, 'b', 0, 'c'};
    ASSERT_EQ(moxelSetVarBinary(&interp, "bin", bytes, 5), 0);
    moxelVar* v = moxelGetVar(&interp, "bin", -1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 5);
    EXPECT_EQ(memcmp(v->value, bytes, 5), 0);
    char* value = nullptr;
    ASSERT_EQ(g_eval_hooks.var_value(&interp, "bin", &value), 0);
    EXPECT_EQ(memcmp(value, bytes, 5), 0);
    free(value);
    // A text assignment ends the binary value.
    ASSERT_EQ(moxelSetVar(&interp, "bin", "text"), 0);
    // Size 0 marks a text value. Had the 5 stayed, readers would take "text" plus its terminator
    // for binary data.
    EXPECT_EQ(moxelGetVar(&interp, "bin", -1)->size, 0);
}

// Leaves its word as the result, tagged as a dictionary text (as dict create does).
int tagged_result(moxelInterp* interp, int argc, char** argv, void*) {
    moxelSetResult(interp, argc > 1 ? argv[1] : "", 0);
    interp->result_type = VAR_DICTIONARY;
    return MOXEL_OK;
}

TEST_F(Vars, DictionaryValuesOfSet) {
    moxelRegisterCommand(&interp, "tagged", tagged_result, nullptr, 0);
    ASSERT_EQ(run("set d [tagged {a 1 b {two words}}]"), MOXEL_OK);
    moxelVar* d = moxelGetVar(&interp, "d", -1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, VAR_DICTIONARY);
    char* value = nullptr;
    ASSERT_EQ(g_eval_hooks.var_value(&interp, "d", &value), 0);
    std::string text = value;
    free(value);
    // The pairs are looked for one by one, so the test does not depend on their order. The value
    // with a space must come back in braces, or it would read as two words.
    EXPECT_NE(text.find("a 1"), std::string::npos);
    EXPECT_NE(text.find("b {two words}"), std::string::npos);
    // "a 1 b" has a key without a value. The set is refused before the old contents are lost, so
    // the table still counts its two pairs.
    EXPECT_EQ(run("set d [tagged {a 1 b}]"), MOXEL_ERROR);  // odd pairs: the dictionary stays
    EXPECT_EQ(moxelGetVar(&interp, "d", -1)->table->count(), 2);
    // A tag left standing by an earlier command says nothing about the next set's value.
    ASSERT_EQ(run("tagged {k v}; set plain {a b c}"), MOXEL_OK);
    EXPECT_EQ(moxelGetVar(&interp, "plain", -1)->type, VAR_AUTO);
    // An empty text with the tag still gives a dictionary, with a table of zero pairs.
    ASSERT_EQ(run("set d [tagged {}]"), MOXEL_OK);
    EXPECT_EQ(moxelGetVar(&interp, "d", -1)->table->count(), 0);
    ASSERT_EQ(run("set d x"), MOXEL_OK);  // a plain text turns it into a plain variable
    EXPECT_EQ(moxelGetVar(&interp, "d", -1)->type, VAR_AUTO);
    EXPECT_EQ(get("d"), "x");
}

TEST_F(Vars, FramesDropTheirVariablesAndLinksToThem) {
    enter("p");
    ASSERT_EQ(run("set a(1) x"), MOXEL_OK);
    ASSERT_EQ(run("set local v"), MOXEL_OK);
    enter("q");
    ASSERT_EQ(run("upvar local l"), MOXEL_OK);
    ASSERT_EQ(run("upvar a(1) e"), MOXEL_OK);
    // The caller's variables go while the links still exist (an uplevel'd unset).
    ASSERT_EQ(run("uplevel 1 {unset local}"), MOXEL_OK);
    ASSERT_EQ(run("uplevel 1 {unset a}"), MOXEL_OK);
    EXPECT_EQ(get("l"), "<none>");
    EXPECT_EQ(get("e"), "<none>");
    leave();
    leave();
    EXPECT_EQ(interp.callframe->level, 0);
}

}  // namespace

// The reader of "$..." references that expr, let and switch share: how far a reference reaches,
// what it reads, and that it reads what a word of a command reads.
namespace {

int command_two(moxelInterp* interp, int, char**, void*) {
    moxelSetResult(interp, "2", 0);
    return MOXEL_OK;
}

// Leaves a message as well as an error status, so a test can tell from errorMsg whether this
// command ran at all.
int command_fail(moxelInterp* interp, int, char**, void*) {
    moxelReportError(interp, "fail: on purpose\r\n");
    return MOXEL_ERROR;
}

// Fixture for reading references. It adds two small commands, one that gives "2" and one that
// fails, to be used inside subscripts.
class VarRefs : public moxel_test::InterpFixture {
protected:
    VarRefs() : InterpFixture(Words::none) {}
    void SetUp() override {
        InterpFixture::SetUp();
        moxelInstallVarHooks();
        moxelRegisterCommand(&interp, "set", moxelCommandSet, nullptr, 0);
        moxelRegisterCommand(&interp, "two", command_two, nullptr, 0);
        moxelRegisterCommand(&interp, "fail", command_fail, nullptr, 0);
        // The values are chosen to chain: b(2) is 2, so $a($b($i)) ends at a(2), and p(1) is i, so
        // $$p(1) reads i. The braces keep "[fail]" as text, both in the value of y and in an
        // element name.
        const char* setup[] = {"set i 2",          "set j 3",        "set a(2) twenty", "set a(2,3) pair",
                               "set {a(2 3)} blank", "set b(2) 2",   "set p(1) i",      "set y {[fail]}",
                               "set {a([fail])} data", "set empty {}", "set name a"};
        // A fatal failure in SetUp keeps the test body from running, so no test works with half of
        // these variables.
        for (const char* s : setup) ASSERT_EQ(eval(s), MOXEL_OK) << s;
    }

    // What moxelSubstVarRef gives: the value, or "<status N>".
    std::string read(const char* ref, uint16_t report = 1) {
        char* value = nullptr;
        int status = moxelSubstVarRef(&interp, ref, strlen(ref), &value, report);
        // Status 0 with a null value would come out as "<status 0>", which matches no expected
        // text. For any other status the reader must leave value null.
        std::string out = status == 0 && value ? std::string(value) : "<status " + std::to_string(status) + ">";
        if (status != 0) {
            EXPECT_EQ(value, nullptr) << ref;
        }
        free(value);
        return out;
    }
    // What a word of a command reads for the same text.
    std::string word(const char* ref) {
        // The text goes through the evaluator as an ordinary word. "_" is a scratch variable, and
        // set hands back the value it stored as its result.
        if (eval(std::string("set _ ") + ref) != MOXEL_OK) return "<error>";
        return result();
    }
};

TEST(VarRefLength, ReachesAsFarAsTheTokenizer) {
    struct Case {
        const char* text;
        size_t want;
    };
    // The length counts the "$", and 0 means no reference starts here. "+" ends a name while "."
    // and "::" belong to it; blanks inside brackets don't end the subscript, so "$a($i $j)" is 9
    // long. An unclosed "(" leaves the name alone: "$a(" gives 2.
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
    // Blanks around a subscript are dropped, so "$a( $i )" is a(2), but a blank inside is part of
    // the key: "$a($i $j)" looks up "2 3".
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
    // Emptied first, so that any message found at the end must have come from fail being run by
    // one of these reads.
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
    // Status 1 means the reference is well formed but finds nothing. Status 2 means the text is
    // not exactly one reference, or its subscript could not be worked out.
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
            // The message of the row before would otherwise still be there and count as a report
            // of this one.
            moxelSetVar(&interp, "::errorMsg", "");
            EXPECT_EQ(read(c.ref, report), "<status " + std::to_string(c.status) + ">") << c.ref;
            // A failing part of the subscript reports itself even when the reader is quiet.
            bool own_report = c.status == 2 && c.reported;
            // With report 0, "$a(9)" stays silent, but "$a([fail])" still leaves a message,
            // because the failing command writes it and not the reader.
            EXPECT_EQ(!error_msg().empty(), report ? c.reported : own_report) << c.ref << " report " << report;
        }
    }
}

TEST_F(VarRefs, ElementFollowsItsSubscript) {
    for (int k = 0; k < 5; ++k) {
        std::string script = "set sq(" + std::to_string(k) + ") " + std::to_string(k * k);
        ASSERT_EQ(moxelEval(&interp, script.c_str(), 0), MOXEL_OK);
    }
    // The order jumps, goes back and repeats 4, so an element remembered from the read before
    // would show: after k = 3 gives 9, k = 0 must give 0.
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
    // Status 0 comes with a key, 1 means the key is empty once blanks are trimmed and values
    // filled in, and 2 means a part failed. An escaped blank stays in the key, and the "[fail]"
    // that comes out of y is not run.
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
        // The key is the caller's to free; after a failure it is null and the call does nothing.
        free(key);
    }
}

}  // namespace
