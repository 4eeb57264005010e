/*
 * Drives the script evaluator with small test commands and checks three things: the code it
 * returns, the result text it leaves, and the words each handler was given. Variables come from a
 * global string map through replaced hooks. The fixture installs those hooks, empties the map and
 * the call log and registers the commands before each test; a test then fills the map, evaluates
 * text and reads the result or the log. Many tests run one text twice, at two lengths, or while a
 * handler changes the command table, since a cached parse must behave like a fresh one. The last
 * two tests call helper functions without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"

namespace {

// A small variable store for the hooks: plain names and "array(key)" elements.
std::map<std::string, std::string> g_vars;
// Handlers append here as they start, so a bracketed command appears before the command whose word
// it produces. That makes the order of entries the order of execution, which the cached and
// streamed comparison depends on.
std::vector<std::vector<std::string>> g_calls;  // words of each recorded call
// Written by the where command. SetUp does not reset it, so read it only after a script has run
// where.
moxelCallFrame* g_seen_frame = nullptr;

// Uses malloc so that the copy can be released with free, which new[] would not allow. The extra
// byte carries the terminating NUL.
char* dup(const std::string& s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// Makes "::x" and "x" share one map entry. Only test_var_value goes through it; the indirect and
// array lookups use the name as given.
std::string plain(const char* name) { return std::strncmp(name, "::", 2) == 0 ? name + 2 : name; }

// Returns 0 when the variable is found, the reverse of test_array_element. On success the caller
// gets a malloc copy; on failure *value is left untouched.
int test_var_value(moxelInterp*, const char* name, char** value) {
    auto it = g_vars.find(plain(name));
    if (it == g_vars.end()) return 1;
    *value = dup(it->second);
    return 0;
}

// "$x" names the variable whose name x holds; "{n}" names n.
char* test_var_indirect(moxelInterp*, const char* text) {
    std::string t = text;
    // Takes everything between the first and last character, so "{my var}" with its 8 characters
    // gives the 6 of "my var". The last character is taken to be the closing brace without a
    // check.
    if (!t.empty() && t[0] == '{') t = t.substr(1, t.size() - 2);
    // Each pass strips one dollar and replaces the name by its value. With n = "x" and x = "5",
    // the text "$n" becomes "x" here and the lookup after the loop returns "5". A name missing at
    // any step gives null.
    while (!t.empty() && t[0] == '$') {
        auto it = g_vars.find(t.substr(1));
        if (it == g_vars.end()) return nullptr;
        t = it->second;
    }
    auto it = g_vars.find(t);
    return it == g_vars.end() ? nullptr : dup(it->second);
}

int test_array_element(moxelInterp*, const char* array, const char* key, char** value, uint16_t) {
    // The key is used letter for letter: array "arr" with key "1 + 1" looks up "arr(1 + 1)",
    // blanks included, and nothing is computed.
    auto it = g_vars.find(std::string(array) + "(" + key + ")");
    if (it == g_vars.end()) return 0;
    // Hands out the map's own buffer, not a copy, so it must not be freed and lasts only while the
    // entry stays unchanged. A null value pointer asks just whether the element exists.
    if (value) *value = const_cast<char*>(it->second.c_str());
    return 1;
}

// Copies the text of each word, because the log is read after the handler has returned and its
// argv may be gone by then.
std::vector<std::string> words_of(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

// join: the arguments joined with "|".
int cmd_join(moxelInterp* interp, int argc, char** argv, void*) {
    g_calls.push_back(words_of(argc, argv));
    std::string r;
    // The bar goes before each argument except the first, so empty words stay visible: "a", "" and
    // "b" give "a||b". With no arguments the result is empty.
    for (int i = 1; i < argc; ++i) r += (i > 1 ? "|" : "") + std::string(argv[i]);
    moxelSetResult(interp, r.c_str(), 0);
    return MOXEL_OK;
}

// code N ?result?: returns code N.
int cmd_code(moxelInterp* interp, int argc, char** argv, void*) {
    g_calls.push_back(words_of(argc, argv));
    moxelSetResult(interp, argc > 2 ? argv[2] : "", 0);
    // The number is passed on unchecked, so a script can produce whatever code it needs: "code 3
    // brk" returns 3, which the tests compare with MOXEL_BREAK.
    return argc > 1 ? std::atoi(argv[1]) : 0;
}

int cmd_set(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc == 3) g_vars[argv[1]] = argv[2];
    // Indexing the map creates an empty entry for an unknown name, so reading a variable this way
    // also makes it exist.
    moxelSetResult(interp, argc >= 2 ? g_vars[argv[1]].c_str() : "", 0);
    return MOXEL_OK;
}

// evalarg script: runs its argument and checks the frame still holds its own words afterwards.
int cmd_evalarg(moxelInterp* interp, int argc, char** argv, void*) {
    int code = moxelEval(interp, argc > 1 ? argv[1] : "", 0);
    // The nested evaluation publishes its own words in the same call frame. If it failed to put
    // the outer words back, the 99 returned here would break the MOXEL_OK that the tests expect.
    if (interp->callframe->argv != argv || interp->callframe->argc != argc) return 99;
    return code;
}

int cmd_where(moxelInterp* interp, int, char**, void*) {
    g_seen_frame = interp->callframe;
    return MOXEL_OK;
}

// Has no stopping condition of its own; it ends when the evaluator refuses to nest any deeper.
int cmd_recurse(moxelInterp* interp, int, char**, void*) { return moxelEval(interp, "recurse", 0); }

// Registers enough commands to move the table, and removes itself.
int cmd_mutate(moxelInterp* interp, int, char**, void*) {
    // The running command was itself found through this table, so the evaluator must cope with its
    // record having moved, and then being removed, by the time the handler returns.
    for (int i = 0; i < 64; ++i) moxelRegisterCommand(interp, ("zz" + std::to_string(i)).c_str(), cmd_join, nullptr, 0);
    moxelUnregisterCommand(interp, "mutate");
    moxelSetResult(interp, "mutated", 0);
    return MOXEL_RETURN;
}

// Rewrites its words the way some handlers do: in place, and by replacing one.
int cmd_rewrite(moxelInterp* interp, int argc, char** argv, void*) {
    // The test for an empty word protects its terminator: writing over the NUL would leave the
    // word without an end.
    if (argc > 1 && argv[1][0]) argv[1][0] = 'X';
    if (argc > 2) {
        // The handler may free a word and put its own malloc block in the slot. The replacement is
        // longer than the original, so a pointer or length remembered from before the call would
        // no longer fit.
        std::free(argv[2]);
        argv[2] = dup("a much longer replacement word");
    }
    moxelSetResult(interp, argv[1], 0);
    return MOXEL_OK;
}

char* g_clobber_target = nullptr;
int cmd_clobber(moxelInterp*, int, char**, void*) {
    // Overwrites the text that is being evaluated but stops at its NUL, so the length stays the
    // same. g_clobber_target must point at that buffer before the script starts.
    std::memset(g_clobber_target, 'x', std::strlen(g_clobber_target));
    return MOXEL_OK;
}

// Runs enough distinct texts to push everything else out of the parse cache.
int cmd_churn(moxelInterp* interp, int, char**, void*) {
    // 3000 texts exceed the 2048 entries that the cache test allows, so older ones have to go. No
    // result is set afterwards, which leaves "churn2999" from the last round.
    for (int i = 0; i < 3000; ++i)
        if (moxelEval(interp, ("join churn" + std::to_string(i)).c_str(), 0) != MOXEL_OK) return MOXEL_ERROR;
    return MOXEL_OK;
}

int cmd_exec(moxelInterp* interp, int argc, char** argv, void*) {
    g_calls.push_back(words_of(argc, argv));
    moxelSetResult(interp, "ran", 0);
    return MOXEL_OK;
}

class Eval : public moxel_test::InterpFixture {
protected:
    Eval() : InterpFixture(Words::none) {}
    void SetUp() override {
        InterpFixture::SetUp();
        // Must come before the assignments below, so that keep is given the hooks while they still
        // hold their previous values.
        keep(g_eval_hooks);
        g_eval_hooks.var_value = test_var_value;
        g_eval_hooks.var_indirect = test_var_indirect;
        g_eval_hooks.array_element = test_array_element;
        g_eval_hooks.exec_handler = nullptr;
        g_vars.clear();
        g_calls.clear();
        g_autoexec = 1;
        // subst and expand are the library's own handlers; the other ten are the small commands
        // above. All are registered with flags 0, so none of them promises to leave its words
        // alone.
        const struct {
            const char* name;
            moxelCmdHandler h;
        } cmds[] = {{"join", cmd_join},       {"code", cmd_code},   {"set", cmd_set},         {"evalarg", cmd_evalarg},
                    {"where", cmd_where},     {"recurse", cmd_recurse}, {"mutate", cmd_mutate}, {"rewrite", cmd_rewrite},
                    {"clobber", cmd_clobber}, {"churn", cmd_churn}, {"subst", moxelCommandSubst}, {"expand", moxelCommandExpand}};
        for (auto& c : cmds) moxelRegisterCommand(&interp, c.name, c.h, nullptr, 0);
    }
    void TearDown() override {
        g_autoexec = 1;
        InterpFixture::TearDown();
    }
    // A null result reads as "(null)", so a test that expects an empty result cannot pass when
    // there is no result.
    std::string result() override { return interp.result ? interp.result : "(null)"; }
};

struct ScriptRun {
    const char* script;
    int code;
    const char* result;
};

// Scripts and what they leave: words, pieces, expansion, numbers, code handling.
TEST_F(Eval, ScriptTable) {
    // l looks like a list whose last item contains a dollar, to show that expanded items are not
    // substituted again. The names also chain: arr(k) holds "n" and n holds "x", so "$$arr(k)"
    // gives "x".
    g_vars = {{"x", "5"}, {"l", "a {} $b"}, {"e", ""}, {"b", "B"}, {"n", "x"}, {"arr(1 + 1)", "two"},
              {"arr(k)", "n"}, {"my var", "spaced"}};
    // Codes from a bracket are treated differently: 2 and 3 are absorbed and the bracket's result
    // becomes a word, while 4 abandons the command and is returned. A number in command position
    // is its own result, so "-3.5 foo" leaves "-3.5". A quoted string after {*} stays one word,
    // whereas a braced list is split.
    const ScriptRun runs[] = {
        {"join a \"b c\" {d e} x$x", MOXEL_OK, "a|b c|d e|x5"},
        {"join \"a $x b\"", MOXEL_OK, "a 5 b"},
        {"join {*}$l", MOXEL_OK, "a|{}|{$b}"},
        {"join {*}\"a b\"", MOXEL_OK, "a b"},
        {"join {*}{p q} r", MOXEL_OK, "p|q|r"},
        {"join {*}abc", MOXEL_OK, "abc"},
        {"join {*}$e$b", MOXEL_OK, "B"},  // nothing expanded: the next piece is a word of its own
        {"join [1 + 2]", MOXEL_OK, "1 + 2"},
        {"join [join a b][join c]", MOXEL_OK, "a|bc"},
        {"42", MOXEL_OK, "42"},
        {"-3.5 foo", MOXEL_OK, "-3.5"},
        {"join $$n", MOXEL_OK, "5"},
        {"join ${my var}", MOXEL_OK, "spaced"},
        {"join $arr(1 + 1)", MOXEL_OK, "two"},
        {"join $$arr(k)", MOXEL_OK, "x"},
        {"join $::x", MOXEL_OK, "5"},
        {"join a ;# comment\n join b", MOXEL_OK, "b"},
        {"join abc\\", MOXEL_OK, "abc\\"},
        {"join [code 3 brk]", MOXEL_OK, "brk"},
        {"join [code 2 ret]", MOXEL_OK, "ret"},
        {"join [code 4 cont] after", MOXEL_CONTINUE, "cont"},
        {"code 2 r; join after", MOXEL_OK, "r"},  // return at the outermost level ends the script
        {"code 1 failed; join after", MOXEL_ERROR, "failed"},
        {"join $missing; join after", MOXEL_ERROR, ""},
        {"join $arr(nokey)", MOXEL_ERROR, ""},
        {"join a; join {*} $l", MOXEL_ERROR, "a"},  // parse error after a command that ran
        {"join $(", MOXEL_ERROR, ""},
        {"expand {join a b}", MOXEL_OK, "a|b"},
        {"join [subst {x=$x}]", MOXEL_OK, "x=5"},
    };
    for (const ScriptRun& r : runs) {
        SCOPED_TRACE(r.script);
        EXPECT_EQ(eval(r.script), r.code);
        EXPECT_EQ(result(), r.result);
    }
}

// A short text runs from its cached parse; the same text padded past the cache's limit is read
// as it runs. Both must make the same calls and leave the same code and result.
TEST_F(Eval, CachedAndStreamedRunsAgree) {
    const char* scripts[] = {
        "join a \"b c\" {d e} x$x; join [join p q]r $x$x",
        "join a\nset y [join 1 2]\njoin $y",
        "join [code 3 brk] after; join next",
        "code 2 r; join after",
        "join $missing; join after",
        "join [join $missing] after",
        "join \"a [join b c] $x\" {$x [no]}",
        "   ;;  join a ;# comment\n\n join b ",
        "[join 7]",
        "[join x y]",
        "join {*}$l tail",
        "rewrite abc def ghi; join $x",
        "42 rest; join after",
        "join a \"b $x\" {c d} [join e [join f]]",
        "join $arr(1) $$n",
        "join a; code 1 bad; join b",
        "join \"x\"{y}\"z\"",
        "join {*} $l",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // Newlines only separate commands, so the padding changes the length of the text and
        // nothing that it does.
        std::string padded = std::string(script) + std::string(17000, '\n');
        std::vector<std::vector<std::string>> calls[2];
        int codes[2];
        std::string results[2];
        for (int round = 0; round < 2; ++round) {
            // Reset before both rounds, because a script may store variables, as "set y [join 1
            // 2]" does, and the second round must start from the same state as the first.
            g_vars = {{"x", "5"}, {"l", "a {} $b"}, {"arr(1)", "one"}, {"n", "x"}};
            g_calls.clear();
            codes[round] = eval(round == 0 ? script : padded);
            results[round] = result();
            calls[round] = g_calls;
        }
        EXPECT_EQ(codes[0], codes[1]);
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(calls[0], calls[1]);
    }
}

// A remembered command record follows changes of the table: new commands move the records, and a
// removed command is no longer found.
// swapjoin: when g_swap is set, makes "kept" a handler that writes into its words; answers "s".
bool g_swap = false;
int cmd_swapjoin(moxelInterp* interp, int, char**, void*) {
    if (g_swap) {
        // This runs while the words of "kept abc def [swapjoin]" are still being made, so the
        // handler that finally receives them is not the one registered when the command began.
        moxelUnregisterCommand(interp, "kept");
        // Registered without MOXEL_CMD_WORDS_KEPT, because cmd_rewrite writes into its words and
        // frees one of them.
        moxelRegisterCommand(interp, "kept", cmd_rewrite, nullptr, 0);
    }
    moxelSetResult(interp, "s", 0);
    return MOXEL_OK;
}

// Literal words reach a command that keeps its words as the cached text's own; a handler that
// writes into its words (here one put in place while the words were being made) gets copies,
// and the text reads as written the next time.
TEST_F(Eval, KeptWordsAreNeverWrittenThrough) {
    g_swap = false;
    moxelRegisterCommand(&interp, "kept", cmd_join, nullptr, MOXEL_CMD_WORDS_KEPT);
    moxelRegisterCommand(&interp, "swapjoin", cmd_swapjoin, nullptr, 0);
    const std::string script = "kept abc def [swapjoin]";
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(eval(script), MOXEL_OK);  // the first run looks the command up, the next reuse it
        EXPECT_EQ(result(), "abc|def|s");
    }
    // Now the bracket replaces the handler in mid-command. cmd_rewrite turns "abc" into "Xbc" and
    // frees "def"; done on words shared with the cached text, that would damage the cache.
    g_swap = true;
    ASSERT_EQ(eval(script), MOXEL_OK);
    EXPECT_EQ(result(), "Xbc");
    g_swap = false;
    // The handler that only reads its words goes back in. If the cached text had been written
    // through, the two rounds below would give "Xbc|def|s".
    moxelUnregisterCommand(&interp, "kept");
    moxelRegisterCommand(&interp, "kept", cmd_join, nullptr, MOXEL_CMD_WORDS_KEPT);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(eval(script), MOXEL_OK);
        EXPECT_EQ(result(), "abc|def|s");
    }
}

TEST_F(Eval, CachedCommandFollowsTableChanges) {
    const std::string script = "join a b";
    ASSERT_EQ(eval(script), MOXEL_OK);
    EXPECT_EQ(result(), "a|b");
    // All 40 names run cmd_code, so a remembered record that ended up on one of them would leave
    // "b" as the result instead of "a|b".
    for (int i = 0; i < 40; ++i) moxelRegisterCommand(&interp, ("aa" + std::to_string(i)).c_str(), cmd_code, nullptr, 0);
    ASSERT_EQ(eval(script), MOXEL_OK);
    EXPECT_EQ(result(), "a|b");
    moxelUnregisterCommand(&interp, "join");
    moxelRegisterCommand(&interp, "join", cmd_code, nullptr, 0);
    // The new handler under the old name must be the one called: cmd_code reads the 3 and returns
    // it as the code.
    ASSERT_EQ(eval("join 3 x"), MOXEL_BREAK);
    moxelUnregisterCommand(&interp, "join");
    g_autoexec = 0;
    // This text is cached and has run before. With the command gone, autoexec off and no "unknown"
    // command registered, it has to fail rather than use the remembered record.
    EXPECT_EQ(eval(script), MOXEL_ERROR);
}

TEST_F(Eval, EmptyScriptKeepsResult) {
    moxelSetResult(&interp, "keep", 0);
    // Empty and null texts leave the earlier result standing, unlike text that has characters but
    // no command, which clears it.
    EXPECT_EQ(moxelEval(&interp, "", 0), MOXEL_OK);
    EXPECT_EQ(moxelEval(&interp, nullptr, 0), MOXEL_OK);
    EXPECT_EQ(result(), "keep");
    EXPECT_EQ(eval("   \n  # only a comment"), MOXEL_OK);
    EXPECT_EQ(result(), "");
}

TEST_F(Eval, BracketCodeIsKeptInLastCode) {
    EXPECT_EQ(eval("join [code 3 x]"), MOXEL_OK);
    EXPECT_EQ(interp.last_code, MOXEL_BREAK);
    EXPECT_EQ(eval("join [12 x]"), MOXEL_OK);
    // The number in the bracket counts as a success and sets the field back to 0; the 3 from the
    // previous script must not linger.
    EXPECT_EQ(interp.last_code, 0);
}

TEST_F(Eval, WordsReachHandlerExactly) {
    g_vars = {{"x", "5"}};
    // Quotes and braces are removed, but the backslash that keeps the blank inside the last word
    // is passed on with it, so that word has four characters.
    EXPECT_EQ(eval("join  \"\"  {} \"a\nb\" a\\ b"), MOXEL_OK);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (std::vector<std::string>{"join", "", "", "a\nb", "a\\ b"}));
}

TEST_F(Eval, UnknownCommand) {
    g_autoexec = 0;
    EXPECT_EQ(eval("nosuch a b"), MOXEL_ERROR);
    g_autoexec = 1;
    g_eval_hooks.exec_handler = cmd_exec;
    EXPECT_EQ(eval("nosuch a b"), MOXEL_OK);
    EXPECT_EQ(result(), "ran");
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (std::vector<std::string>{"nosuch", "a", "b"}));
    g_calls.clear();
    // The exec handler is still installed, so turning autoexec off is what sends the words to
    // "unknown", which gets the original command name as its first argument.
    g_autoexec = 0;
    moxelRegisterCommand(&interp, "unknown", cmd_join, nullptr, 0);
    EXPECT_EQ(eval("nosuch a b"), MOXEL_OK);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (std::vector<std::string>{"unknown", "nosuch", "a", "b"}));
}

TEST_F(Eval, GlobalPrefixRunsInRootFrame) {
    moxelCallFrame* root = interp.callframe;
    moxelCallFrame child = {1, 0, nullptr, nullptr, root, nullptr};
    interp.callframe = &child;
    // The "::" prefix moves the call to the root frame for its duration only; the child frame must
    // be current again afterwards.
    EXPECT_EQ(eval("::where"), MOXEL_OK);
    EXPECT_EQ(g_seen_frame, root);
    EXPECT_EQ(interp.callframe, &child);
    EXPECT_EQ(eval("where"), MOXEL_OK);
    EXPECT_EQ(g_seen_frame, &child);
    // child lives on this function's stack, so the interpreter must let go of it before the test
    // returns.
    interp.callframe = root;
}

TEST_F(Eval, FrameHoldsRunningWordsOnlyWhileTheyLive) {
    EXPECT_EQ(eval("evalarg {join a; evalarg {join b}}"), MOXEL_OK);
    EXPECT_EQ(result(), "b");
    // Once no command is running the frame must not point at words that have already been
    // released.
    EXPECT_EQ(interp.callframe->argv, nullptr);
    EXPECT_EQ(interp.callframe->argc, 0);
}

TEST_F(Eval, HandlerMayChangeTheCommandTable) {
    EXPECT_EQ(eval("mutate; join after"), MOXEL_OK);  // a built-in's return ends the script
    EXPECT_EQ(result(), "mutated");
    EXPECT_EQ(moxelGetCommand(&interp, "mutate"), nullptr);
    EXPECT_EQ(eval("zz7 q"), MOXEL_OK);
    EXPECT_EQ(result(), "q");
}

TEST_F(Eval, HandlerMayRewriteItsWords) {
    // The first command frees and replaces a word; the second shows that the evaluator still reads
    // its own text correctly after that.
    EXPECT_EQ(eval("rewrite abc def; rewrite ghi"), MOXEL_OK);
    EXPECT_EQ(result(), "Xhi");
}

TEST_F(Eval, SameTextRunsFromCacheWithSameResult) {
    g_vars = {{"x", "1"}};
    std::string body = "join a $x [join b c]";
    EXPECT_EQ(eval(body), MOXEL_OK);
    std::string first = result();
    moxelParseCacheStats before;
    moxelParseCacheStatsGet(&before);
    // Changed between the runs to show that the cached parse holds the reference to x and not the
    // value it had the first time.
    g_vars["x"] = "2";
    EXPECT_EQ(eval(body), MOXEL_OK);
    moxelParseCacheStats after;
    moxelParseCacheStatsGet(&after);
    EXPECT_EQ(first, "a|1|b|c");
    EXPECT_EQ(result(), "a|2|b|c");
    EXPECT_GT(after.hits, before.hits);
}

TEST_F(Eval, TextChangedOrFreedWhileRunningIsNotRead) {
    // The first text is short enough to be cached; the second is made long by a comment, which
    // adds no command. In both cases "join ok" must be read from somewhere other than the
    // overwritten buffer.
    for (std::string script : {std::string("clobber; join ok"), "clobber; join ok\n#" + std::string(20000, 'p')}) {
        g_clobber_target = dup(script);
        EXPECT_EQ(moxelEval(&interp, g_clobber_target, 0), MOXEL_OK);
        EXPECT_EQ(result(), "ok");
        std::free(g_clobber_target);
    }
}

TEST_F(Eval, CacheStaysBoundedAndRunningEntriesSurviveEviction) {
    // The inner evaluations push the running outer text out of the cache.
    EXPECT_EQ(eval("join [churn][join a]; churn; evalarg {churn; join [churn]b}; join done"), MOXEL_OK);
    EXPECT_EQ(result(), "done");
    EXPECT_EQ(eval("join [churn][join a]"), MOXEL_OK);
    EXPECT_EQ(result(), "churn2999a");
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(eval("join " + std::to_string(i)), MOXEL_OK);
    EXPECT_EQ(result(), "4999");
    moxelParseCacheStats stats;
    moxelParseCacheStatsGet(&stats);
    EXPECT_LE(stats.entries, 2048);
    EXPECT_LE(stats.bytes, 16 * 1024 * 1024);
    // Nothing is running at this point, so clearing can drop every entry and the count must be
    // exactly 0.
    moxelParseCacheClear();
    moxelParseCacheStatsGet(&stats);
    EXPECT_EQ(stats.entries, 0);
}

TEST_F(Eval, NestingIsLimitedCleanly) {
    std::string deep;
    // 5000 levels must be refused while the 500 further down must work, so the limit has to lie
    // between the two.
    for (int i = 0; i < 5000; ++i) deep += "[join ";
    deep += "x";
    for (int i = 0; i < 5000; ++i) deep += "]";
    EXPECT_EQ(eval("join " + deep), MOXEL_ERROR);
    // A depth counter left above 0 by an error path would take levels away from later evaluations.
    EXPECT_EQ(g_eval_depth, 0);
    EXPECT_EQ(eval("recurse"), MOXEL_ERROR);
    EXPECT_EQ(g_eval_depth, 0);
    // Unbalanced deep brackets just run to the end of the text.
    EXPECT_EQ(eval("join " + std::string(3000, '[')), MOXEL_ERROR);
    std::string ok;
    for (int i = 0; i < 500; ++i) ok += "[join ";
    ok += "y";
    for (int i = 0; i < 500; ++i) ok += "]";
    EXPECT_EQ(eval("join " + ok), MOXEL_OK);
    EXPECT_EQ(result(), "y");
}

TEST_F(Eval, BadInputEndsCleanly) {
    // The length is given because a plain string literal would be cut at the NUL: 6 characters,
    // the NUL, and 6 more make 13.
    std::string nul("join a\0join b", 13);
    EXPECT_EQ(moxelEval(&interp, nul.c_str(), 0), MOXEL_OK);  // a NUL ends the text
    EXPECT_EQ(result(), "a");
    std::string big = "join " + std::string(10 * 1024 * 1024, 'a');
    EXPECT_EQ(eval(big), MOXEL_OK);
    EXPECT_EQ(result().size(), 10u * 1024 * 1024);
    std::string words = "join";
    for (int i = 0; i < 200000; ++i) words += " w";
    EXPECT_EQ(eval(words), MOXEL_OK);
    // 200000 one-letter words need 199999 bars between them, which makes 399999 characters.
    EXPECT_EQ(result().size(), 200000u * 2 - 1);
    for (const char* s : {"join {abc", "join \"abc", "join [join abc", "join ${abc", "join $a(", "join \\"}) {
        SCOPED_TRACE(s);
        int c = eval(s);
        EXPECT_TRUE(c == MOXEL_OK || c == MOXEL_ERROR);
    }
}

TEST_F(Eval, SubstOnlyJoinsTheFirstCommand) {
    g_vars = {{"x", "5"}};
    // The last argument, 1, asks for substitution without running the command itself: the words
    // are joined by blanks, braces stay, and reading stops at the semicolon.
    EXPECT_EQ(moxelEval(&interp, "a $x {b c} [join q]; join no", 1), MOXEL_OK);
    EXPECT_EQ(result(), "a 5 {b c} q");
    EXPECT_EQ(g_calls.size(), 1u);  // only the bracket ran
    EXPECT_EQ(moxelEval(&interp, "\\n \\t", 1), MOXEL_OK);
    EXPECT_EQ(result(), "\\n \t");  // word 0 is left as written
}

TEST_F(Eval, Subst) {
    g_vars = {{"a", "5"}, {"e", "x\\ty"}};
    struct {
        const char* text;
        const char* opt;
        int code;
        const char* result;
    } cases[] = {
        {"x=$a", nullptr, MOXEL_OK, "x=5"},
        {"x=${a}!", nullptr, MOXEL_OK, "x=5!"},
        {"a[b", nullptr, MOXEL_OK, "ab"},
        {"[join p q]/[]", nullptr, MOXEL_OK, "p|q/]"},
        {"\\[join p]", nullptr, MOXEL_OK, "\\[join p]"},
        {"x=$a", "-novariables", MOXEL_OK, "x=$a"},
        {"[join p]", "-NOCOMMANDS", MOXEL_OK, "[join p]"},
        {"$e", nullptr, MOXEL_OK, "x\ty"},
        {"$e", "-nobackslashes", MOXEL_OK, "x\\ty"},
        {"$-x", nullptr, MOXEL_OK, "x"},
        {"${}z", nullptr, MOXEL_OK, "}z"},
        {"v=$nosuch", nullptr, MOXEL_ERROR, ""},
        {"[code 1 bad]", nullptr, MOXEL_ERROR, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> w = {"subst"};
        if (c.opt) w.push_back(c.opt);
        w.push_back(c.text);
        std::vector<char*> argv;
        // These pointers refer to strings inside w, so w must be complete first; adding to it
        // later could move them.
        for (auto& s : w) argv.push_back(s.data());
        EXPECT_EQ(moxelCommandSubst(&interp, static_cast<int>(argv.size()), argv.data(), nullptr), c.code);
        EXPECT_EQ(result(), c.result);
    }
}

TEST_F(Eval, StackTraceIsBalanced) {
    g_stacktrace = 1;
    EXPECT_EQ(eval("evalarg {join [join a]}"), MOXEL_OK);
    EXPECT_EQ(g_call_trace.count(), 0);
    // A full stack refuses the line; the pop after the command must not take someone else's.
    for (int i = 0; i < g_call_trace.size(); ++i) g_call_trace.pushstr(("line" + std::to_string(i)).c_str());
    int full = g_call_trace.count();
    EXPECT_EQ(eval("join x"), MOXEL_OK);
    EXPECT_EQ(g_call_trace.count(), full);
    EXPECT_STREQ(g_call_trace.peekstr(), ("line" + std::to_string(full - 1)).c_str());
    // The trace is global, so it is emptied and switched off again; otherwise later tests would
    // begin with a full stack.
    g_call_trace.clear();
    g_stacktrace = 0;
}

TEST(JoinWords, Forms) {
    char a[] = "one", b[] = "two words", c[] = "";
    char* argv[] = {a, b, c};
    char* out = nullptr;
    EXPECT_STREQ(moxelJoinWords(&out, 3, argv), "one {two words} {}");
    EXPECT_EQ(moxelJoinWords(&out, 1, argv), nullptr);  // already set: nothing done
    std::free(out);
    out = nullptr;
    // A single word comes back bare, while in a list of several the same word is put in braces to
    // keep its blank from splitting it.
    EXPECT_STREQ(moxelJoinWords(&out, 1, argv + 1), "two words");
    std::free(out);
}

// The evaluator reads {*} lists and backslash escapes with the real decoders, with no command
// registered yet.
TEST(EvalHooks, ListAndEscapeDecoders) {
    char** items = nullptr;
    int n = g_eval_hooks.split_list(" a {b {c}} \"d e\" {} f\\ g", &items, 0);
    ASSERT_EQ(n, 5);
    EXPECT_STREQ(items[0], "a");
    EXPECT_STREQ(items[1], "b {c}");
    EXPECT_STREQ(items[2], "d e");
    EXPECT_STREQ(items[3], "");
    EXPECT_STREQ(items[4], "f\\ g");
    free_string_array(&items, n);
    // An array and not a literal, because the decoder edits the text in place. "\t" becomes a tab,
    // "\x41" merely loses its backslash, and a backslash at the very end stays.
    char text[] = "a\\tb\\x41\\\\c\\";
    g_eval_hooks.unescape(text);
    EXPECT_STREQ(text, "a\tbx41\\c\\");
}

}  // namespace
