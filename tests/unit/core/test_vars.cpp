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

class Vars : public moxel_test::InterpFixture {
protected:
    Vars() : InterpFixture(Words::none) {}
    void SetUp() override {
        InterpFixture::SetUp();
        const moxelBuiltin words[] = {
            {"set", moxelCommandSet, 0, MOXEL_INLINE_SET}, {"=", moxelCommandSet},   {"variable", moxelCommandSet},
            {"setresult", moxelCommandSetResult}, {"upvar", moxelCommandUpvar}, {"global", moxelCommandGlobal},
            {"static", moxelCommandStatic}, {"uplevel", moxelCommandUplevel}, {"unset", moxelCommandUnset},
            {"append", moxelCommandAppend}, {"array_set", moxelCommandArraySet},
        };
        moxelRegisterBuiltins(&interp, words, static_cast<int>(std::size(words)), 0);
    }
    void TearDown() override {
        while (interp.callframe && interp.callframe->parent) moxelDropCallFrame(&interp);
        InterpFixture::TearDown();
    }

    int run(const std::string& script) { return eval(script); }
    std::string result() override { return interp.result ? interp.result : "<null>"; }
    // Value of a variable as a script in the current frame reads it; "<none>" when missing.
    std::string get(const char* name) { return var_text(name, "<none>", "<null>"); }
    void enter(const char* proc) { ASSERT_NE(moxelPushCallFrame(&interp, proc), nullptr); }
    void leave() { moxelDropCallFrame(&interp); }
};

TEST_F(Vars, SetReadsAndWritesPlainAndGlobalNames) {
    EXPECT_EQ(run("set x hello"), MOXEL_OK);
    EXPECT_EQ(result(), "hello");
    EXPECT_EQ(run("set x"), MOXEL_OK);
    EXPECT_EQ(result(), "hello");
    EXPECT_EQ(run("set missing"), MOXEL_ERROR);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(error_msg(), "set: Variable 'missing' not found at level 0 in root\r\n");
    EXPECT_EQ(run("set e {}"), MOXEL_OK);
    EXPECT_EQ(get("e"), "");
    EXPECT_EQ(run("set - anything"), MOXEL_OK);
    EXPECT_EQ(get("-"), "<none>");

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
    EXPECT_EQ(moxelSetConst(&interp, "c", "8", 0, 0), 1);
    EXPECT_EQ(error_msg(), "const: Variable 'c' already exists at level 0 in root\r\n");
    EXPECT_EQ(run("set c 1"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "set: Variable 'c', object type 'const' not handled at level 0 in root\r\n");
    EXPECT_EQ(run("append c x"), MOXEL_ERROR);
    EXPECT_EQ(run("set c(1) x"), MOXEL_ERROR);
    EXPECT_EQ(moxelSetVar(&interp, "c", "9"), 1);
    EXPECT_EQ(run("unset c"), MOXEL_ERROR);
    EXPECT_EQ(get("c"), "7");
    // Through a link as well.
    enter("p");
    EXPECT_EQ(run("global c"), MOXEL_OK);
    EXPECT_EQ(run("set c 2"), MOXEL_ERROR);
    EXPECT_EQ(run("append c 2"), MOXEL_ERROR);
    leave();
    EXPECT_EQ(get("c"), "7");
    EXPECT_EQ(moxelSetConst(&interp, "c", "8", 0, 1), 0);
    EXPECT_EQ(get("c"), "8");
    EXPECT_EQ(run("unset c -const"), MOXEL_OK);
    EXPECT_EQ(get("c"), "<none>");
}

// Many variables in one frame: the index must agree with the list after every kind of change.
TEST_F(Vars, IndexStaysRightThroughManyCreationsAndRemovals) {
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        std::string name = "v" + std::to_string(i);
        ASSERT_EQ(moxelSetVar(&interp, name.c_str(), std::to_string(i * 2).c_str()), 0);
    }
    // Remove every other one, oldest first (never the head of the list).
    for (int i = 0; i < n; i += 2) {
        std::string name = "v" + std::to_string(i);
        ASSERT_EQ(moxelUnsetVar(&interp, name.c_str()), 1) << name;
    }
    for (int i = 0; i < n; ++i) {
        std::string name = "v" + std::to_string(i);
        std::string want = i % 2 ? std::to_string(i * 2) : "<none>";
        ASSERT_EQ(get(name.c_str()), want) << name;
    }
    // Records pushed behind the store's back are still found.
    moxelVar* foreign = moxelNewVarRecord("foreign", "f", 0);
    foreign->next = interp.callframe->vars;
    interp.callframe->vars = foreign;
    EXPECT_EQ(get("foreign"), "f");
    // The list holds exactly the live names (dead records have NULL names).
    int live = 0;
    for (moxelVar* v = interp.callframe->vars; v; v = v->next)
        if (v->name) ++live;
    EXPECT_EQ(live, n / 2 + 1 + (moxelGetVar(&interp, "errorMsg", -1) ? 1 : 0));
}

TEST_F(Vars, LinksReadAndWriteTheTargetItself) {
    ASSERT_EQ(run("set x 1"), MOXEL_OK);
    enter("p");
    ASSERT_EQ(run("upvar x"), MOXEL_OK);
    ASSERT_EQ(run("upvar @0 x y"), MOXEL_OK);
    enter("q");
    ASSERT_EQ(run("upvar y z"), MOXEL_OK);  // link to a link
    ASSERT_EQ(run("set z 2"), MOXEL_OK);
    leave();
    EXPECT_EQ(get("x"), "2");
    EXPECT_EQ(get("y"), "2");
    // A write in the root frame shows through the links at once: no stale copy.
    moxelCallFrame* proc = interp.callframe;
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
    EXPECT_EQ(run("upvar 2 ::x"), MOXEL_ERROR);  // level 1 asked for, with a global name
    EXPECT_EQ(error_msg(),
              "upvar: Conflict between requested level 1 and global var prefix '::x' at level 0 in r\r\n");
    EXPECT_EQ(run("upvar 3 ::x"), MOXEL_OK);  // level 0: no conflict
    leave();
    EXPECT_EQ(run("upvar ::fresh"), MOXEL_OK);
    EXPECT_EQ(get("fresh"), "v");
    EXPECT_EQ(run("upvar @0 fresh f2"), MOXEL_OK);
    EXPECT_EQ(run("upvar @0 fresh f2"), MOXEL_OK);  // the same link again changes nothing
    EXPECT_EQ(run("set other 1"), MOXEL_OK);
    EXPECT_EQ(run("upvar @0 fresh other"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "upvar: 'other' already exists at level 0 in q\r\n");
    EXPECT_EQ(run("upvar @9 nothing here"), MOXEL_ERROR);
    EXPECT_EQ(run("upvar @9 nothing here -nocomplain"), MOXEL_OK);
    leave();
    leave();
    EXPECT_EQ(get("fresh"), "v");
}

TEST_F(Vars, ElementLinksStoreIntoTheArray) {
    ASSERT_EQ(run("set a(k) 1"), MOXEL_OK);
    enter("p");
    ASSERT_EQ(run("upvar a(k) e"), MOXEL_OK);
    EXPECT_EQ(get("e"), "1");
    ASSERT_EQ(run("set e 5"), MOXEL_OK);
    ASSERT_EQ(run("append e 6"), MOXEL_OK);
    ASSERT_EQ(run("set e {}"), MOXEL_OK);
    moxelCallFrame* proc = interp.callframe;
    interp.callframe = proc->parent;
    char* element = nullptr;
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
    ASSERT_EQ(run("uplevel {unset a(k)}"), MOXEL_OK);
    EXPECT_EQ(get("e"), "<none>");
    ASSERT_EQ(run("upvar a(new) n"), MOXEL_OK);  // created empty in the array
    EXPECT_EQ(get("n"), "");
    leave();
    EXPECT_EQ(run("set a(new)"), MOXEL_OK);
}

TEST_F(Vars, GlobalValueAndResult) {
    ASSERT_EQ(run("set b old"), MOXEL_OK);
    enter("p");
    ASSERT_EQ(run("global a b -value 5"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(get("a"), "5");
    EXPECT_EQ(get("b"), "old");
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
    moxelVar* n = moxelGetVar(&interp, "p::n", -1);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->is_protected);
    EXPECT_STREQ(n->value, "0xxx");  // the initial value applied once
    enter("p");
    ASSERT_EQ(run("static n 0"), MOXEL_OK);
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
    ASSERT_EQ(run("uplevel {set g 1}"), MOXEL_OK);
    ASSERT_EQ(run("uplevel 1 {set h 2}"), MOXEL_OK);
    EXPECT_EQ(run("uplevel @7 {set never 1}"), MOXEL_ERROR);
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
    EXPECT_EQ(run("unset a(zz)"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "unset: Error unsetting array element 'a(zz)' at level 0 in root\r\n");
    EXPECT_EQ(run("unset a(zz) -nocomplain"), MOXEL_OK);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(run("unset a(J) -nocase"), MOXEL_OK);
    EXPECT_EQ(run("unset nothing"), MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(run("unset -nocomplain x"), MOXEL_OK);  // an option first is still an option here
    EXPECT_EQ(get("x"), "<none>");
    EXPECT_EQ(run("unset nothing -nocomplain"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    ASSERT_EQ(run("set t1 a"), MOXEL_OK);
    ASSERT_EQ(run("set t2 b"), MOXEL_OK);
    ASSERT_EQ(run("set u c"), MOXEL_OK);
    EXPECT_EQ(run("unset t* -glob"), MOXEL_OK);
    EXPECT_EQ(get("t1"), "<none>");
    EXPECT_EQ(get("t2"), "<none>");
    EXPECT_EQ(get("u"), "c");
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
    moxelSetVar(&interp, "errorMsg", "");
    EXPECT_EQ(run("append arr(missing) x"), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "");  // silent
    EXPECT_EQ(run("append arr() x"), MOXEL_ERROR);
    EXPECT_EQ(run("append arr x"), MOXEL_ERROR);  // not the array's marker text
    std::string big;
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
        free(value);
    }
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
    std::string dollars(1 << 20, '$');
    std::string braces(1 << 16, '{');
    std::string long_name(1 << 20, 'n');
    EXPECT_EQ(moxelVarValueForEval(&interp, dollars.c_str()), nullptr);
    free(moxelVarValueForEval(&interp, braces.c_str()));
    char* r = moxelResolveVarName(&interp, (braces + "x").c_str());
    free(r);
    EXPECT_EQ(moxelResolveScopedRef(&interp, "$a(((("), nullptr);
    EXPECT_EQ(moxelResolveScopedRef(&interp, "${${${"), nullptr);
    EXPECT_EQ(moxelLookupVar(&interp, "a((", nullptr, 0), 0);
    ASSERT_EQ(moxelSetVar(&interp, long_name.c_str(), "v"), 0);
    EXPECT_EQ(get(long_name.c_str()), "v");
    EXPECT_EQ(moxelUnsetVar(&interp, long_name.c_str()), 1);
    const char* scripts[] = {"set $$$", "set a((b)) 1", "set a(", "set a)(", "unset a(", "append a( x",
                             "upvar a(", "upvar a() b", "upvar @-99999999999999 x", "uplevel 99999999999999999 {}",
                             "set ::", "set :: 1", "upvar ::", "global ::"};
    for (const char* s : scripts) run(s);  // any answer, no crash
    SUCCEED();
}

TEST_F(Vars, BinaryValuesKeepTheirBytes) {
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
    EXPECT_NE(text.find("a 1"), std::string::npos);
    EXPECT_NE(text.find("b {two words}"), std::string::npos);
    EXPECT_EQ(run("set d [tagged {a 1 b}]"), MOXEL_ERROR);  // odd pairs: the dictionary stays
    EXPECT_EQ(moxelGetVar(&interp, "d", -1)->table->count(), 2);
    // A tag left standing by an earlier command says nothing about the next set's value.
    ASSERT_EQ(run("tagged {k v}; set plain {a b c}"), MOXEL_OK);
    EXPECT_EQ(moxelGetVar(&interp, "plain", -1)->type, VAR_AUTO);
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
