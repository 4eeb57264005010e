// Interpreter object: command table order and lookup, results, frames, teardown, value routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/interp.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

// The tests tell these two handlers apart by address, to see which registration an entry came
// from.
int handler_a(moxelInterp*, int, char**, void*) { return MOXEL_OK; }
int handler_b(moxelInterp*, int, char**, void*) { return MOXEL_ERROR; }

// Stand-ins for the variable store and procedure records.
std::vector<std::string> g_unset_names;
// The counter and both lists are globals because the hooks are plain functions without a context
// argument. SetUp() resets them for each test.
int g_proc_frees = 0;
std::vector<void*> g_freed_procs;

int fake_unset(moxelInterp*, const char* name) {
    g_unset_names.push_back(name);
    return 1;
}
// Procedure records in these tests come from malloc, so the hook has to release them. The stored
// pointers are only compared afterwards, not followed.
void fake_free_proc(void* proc) {
    ++g_proc_frees;
    g_freed_procs.push_back(proc);
    free(proc);
}

class InterpTest : public moxel_test::InterpFixture {
protected:
    // Copy of the process-wide hook table, put back in TearDown() so that other tests do not run
    // with the fakes.
    moxelInterpHooks saved_hooks;

    InterpTest() : InterpFixture(Words::none) {}
    void SetUp() override {
        saved_hooks = g_interp_hooks;
        // Clearing the table first leaves every hook null except the two set below. This happens
        // before the base SetUp(), so the interpreter starts with the fakes in place.
        g_interp_hooks = {};
        g_interp_hooks.unset_system_var = fake_unset;
        g_interp_hooks.free_proc = fake_free_proc;
        g_unset_names.clear();
        g_proc_frees = 0;
        g_freed_procs.clear();
        InterpFixture::SetUp();
    }
    void TearDown() override {
        // The base class goes first, while the fakes are still installed, because freeing the
        // interpreter calls the hooks. A hook that a test added itself disappears with the
        // restore.
        InterpFixture::TearDown();
        g_interp_hooks = saved_hooks;
    }

    // Gives the names in table order without sorting them, so a comparison also checks the order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < interp.command_count; ++i) out.push_back(interp.commands[i].name);
        return out;
    }
    // Registration returns 0 on success. The assertion leaves only this helper, so after a failed
    // add the calling test still goes on.
    void add(const char* name, moxelCmdHandler h = handler_a, void* priv = nullptr, uint16_t flags = 0) {
        ASSERT_EQ(moxelRegisterCommand(&interp, name, h, priv, flags), 0) << name;
    }
};

TEST_F(InterpTest, InitialState) {
    EXPECT_EQ(_pglobal_interp, &interp);
    ASSERT_NE(interp.callframe, nullptr);
    EXPECT_EQ(interp.callframe->level, 0);
    EXPECT_EQ(interp.callframe->parent, nullptr);
    // The root frame has no procedure name; moxelProcName() reports it as "root", and does the
    // same for a null interpreter.
    EXPECT_EQ(interp.callframe->proc_name, nullptr);
    ASSERT_NE(interp.result, nullptr);
    EXPECT_STREQ(interp.result, "");
    EXPECT_EQ(interp.command_count, 0);
    EXPECT_EQ(moxelGetCommand(&interp, "set"), nullptr);
    EXPECT_STREQ(moxelProcName(&interp), "root");
    EXPECT_STREQ(moxelProcName(nullptr), "root");
}

TEST_F(InterpTest, RegistrationKeepsByteOrderAndRefusesDuplicates) {
    // Bytes above 127 sort after ASCII, as unsigned comparison puts them.
    const char* words[] = {"puts", "set", "\xe9t\xe9", "+", "if", "Zeta", "incr", "a", "_x", "if2"};
    for (const char* w : words) add(w);
    std::vector<std::string> expected(std::begin(words), std::end(words));
    // strcmp compares bytes as unsigned, so the byte e9 (233) lands behind every ASCII letter. The
    // order begins "+", "Zeta", "_x", "a", and "if2" comes before "incr" because f is less than n.
    std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
        return strcmp(x.c_str(), y.c_str()) < 0;
    });
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(names().back(), "\xe9t\xe9");
    EXPECT_EQ(interp.commands_sorted, 1);

    EXPECT_EQ(moxelRegisterCommand(&interp, "set", handler_b, nullptr, 0), MOXEL_DEFINED);
    // The "::" prefix is dropped before the comparison, so this is the same name as "set".
    EXPECT_EQ(moxelRegisterCommand(&interp, "::set", handler_b, nullptr, 0), MOXEL_DEFINED);
    EXPECT_EQ(moxelRegisterCommand(&interp, nullptr, handler_b, nullptr, 0), 1);
    EXPECT_EQ(names(), expected);
    // A refused registration must leave the first handler in place.
    EXPECT_EQ(moxelGetCommand(&interp, "set")->handler, handler_a);
}

// Every registered name is found, with and without "::", at every table size; neighbours are not.
TEST_F(InterpTest, LookupAtEveryTableSize) {
    // The names ascend, so each add puts its word at the end and sorted[i] stays at index i. The
    // single letters in absent fall before, between and after them, to probe each gap of the
    // search.
    const char* sorted[] = {"b", "d", "f", "h", "j", "l", "n"};
    const char* absent[] = {"a", "c", "e", "g", "i", "k", "m", "o", "", "bb", "::", ":b"};
    for (int size = 1; size <= 7; ++size) {
        add(sorted[size - 1]);
        for (int i = 0; i < size; ++i) {
            // The result is a position counted from 1, which leaves 0 free for "not found": "b" at
            // index 0 gives 1.
            EXPECT_EQ(moxelFindCommand(interp.commands, size, sorted[i]), i + 1) << size;
            std::string colon = std::string("::") + sorted[i];
            moxelCmd* cmd = moxelGetCommand(&interp, colon.c_str());
            ASSERT_NE(cmd, nullptr) << colon;
            EXPECT_STREQ(cmd->name, sorted[i]);
        }
        for (const char* a : absent) EXPECT_EQ(moxelGetCommand(&interp, a), nullptr) << a << size;
    }
    EXPECT_EQ(moxelFindCommand(nullptr, 3, "b"), 0);
    EXPECT_EQ(moxelFindCommand(interp.commands, 0, "b"), 0);
    EXPECT_EQ(moxelFindCommand(interp.commands, 7, nullptr), 0);
    EXPECT_EQ(moxelGetCommand(&interp, nullptr), nullptr);
    // The lookup relies on sorted order, so with the flag cleared it finds nothing, even a name
    // that is in the table. The flag is set again for the teardown.
    interp.commands_sorted = 0;
    EXPECT_EQ(moxelGetCommand(&interp, "b"), nullptr);
    interp.commands_sorted = 1;
}

TEST_F(InterpTest, SetResult) {
    // A positive length takes that many bytes; 0 or a negative one measures the text up to its
    // terminator.
    moxelSetResult(&interp, "abc", 2);
    EXPECT_STREQ(interp.result, "ab");
    EXPECT_EQ(interp.result_len, 2);
    moxelSetResult(&interp, "hello", 0);
    EXPECT_STREQ(interp.result, "hello");
    EXPECT_EQ(interp.result_len, 5);
    moxelSetResult(&interp, "xyz", -4);
    EXPECT_STREQ(interp.result, "xyz");
    EXPECT_EQ(interp.result_len, 3);
    const char binary[] = {'a', '\0', 'b'};
    moxelSetResult(&interp, binary, 3);
    EXPECT_EQ(interp.result_len, 3);
    EXPECT_EQ(memcmp(interp.result, binary, 3), 0);
    // A terminator follows even binary data of a given length, so the block needs one byte more
    // than result_len.
    EXPECT_EQ(interp.result[3], '\0');
    // Null text wins over the length: the result itself becomes null and its length 0, not 5.
    moxelSetResult(&interp, nullptr, 5);
    EXPECT_EQ(interp.result, nullptr);
    EXPECT_EQ(interp.result_len, 0);
    // The result may be set from itself.
    moxelSetResult(&interp, "again", 0);
    // The source lies inside the block being replaced, so the text must be copied before that
    // block is released.
    moxelSetResult(&interp, interp.result + 1, 0);
    EXPECT_STREQ(interp.result, "gain");
}

// ---- The handler kit ----------------------------------------------------------------------------

struct IntTextCase {
    int64_t value;
    const char* text;
};
class FormatIntTest : public ::testing::TestWithParam<IntTextCase> {};
std::string int_text_name(const ::testing::TestParamInfo<IntTextCase>& info) {
    return moxel_test::param_name(info.index, {info.param.text});
}

// Digit pairs, the one-digit tail and the sign: every length boundary and both ends of the range.
TEST_P(FormatIntTest, MatchesPrintf) {
    const IntTextCase& c = GetParam();
    // The longest text, that of INT64_MIN, has 20 characters and needs 21 bytes. Filling the
    // buffer with x makes a forgotten terminator show up in the comparison.
    char buf[24];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(moxelFormatInt(buf, c.value), static_cast<int>(strlen(c.text)));
    EXPECT_STREQ(buf, c.text);
}
// INT64_MIN is the hard case: its magnitude 9223372036854775808 does not fit int64_t, so it cannot
// be formatted by a plain negation.
INSTANTIATE_TEST_SUITE_P(Kit, FormatIntTest,
                         ::testing::Values(IntTextCase{0, "0"}, IntTextCase{7, "7"}, IntTextCase{10, "10"},
                                           IntTextCase{99, "99"}, IntTextCase{100, "100"},
                                           IntTextCase{-1, "-1"}, IntTextCase{-10, "-10"},
                                           IntTextCase{1000000007, "1000000007"},
                                           IntTextCase{INT64_MAX, "9223372036854775807"},
                                           IntTextCase{INT64_MIN, "-9223372036854775808"}),
                         int_text_name);

TEST(HandlerKit, FormatUnsignedWholeRange) {
    char buf[24];
    EXPECT_EQ(moxelFormatUnsigned(buf, 0), 1);
    EXPECT_STREQ(buf, "0");
    EXPECT_EQ(moxelFormatUnsigned(buf, UINT64_MAX), 20);
    EXPECT_STREQ(buf, "18446744073709551615");
    // Around every power of ten and of two, the digit count changes or could be misjudged.
    std::vector<uint64_t> values;
    // The bound keeps p * 10 from wrapping. The last p is 10^18, for which p * 10 - 1 is nineteen
    // nines and still fits.
    for (uint64_t p = 1; p <= UINT64_MAX / 10; p *= 10) values.insert(values.end(), {p - 1, p, p + 1, p * 10 - 1});
    for (int b = 0; b < 64; ++b) {
        // At b = 0 the values are 0, 1 and 2, and at b = 63 the largest is 2^63 + 1, so neither p
        // - 1 nor p + 1 wraps.
        uint64_t p = uint64_t{1} << b;
        values.insert(values.end(), {p - 1, p, p + 1});
    }
    for (uint64_t v : values) {
        char want[24];
        snprintf(want, sizeof want, "%llu", static_cast<unsigned long long>(v));
        EXPECT_EQ(moxelFormatUnsigned(buf, v), static_cast<int>(strlen(want))) << want;
        EXPECT_STREQ(buf, want);
    }
}

// The integer result replaces one that stood for a variable, in the result's own block or not.
TEST_F(InterpTest, SetResultIntAndCopies) {
    moxelSetResult(&interp, "a long text that the number fits in", 0);
    interp.result_type = 1;
    moxelSetResultInt(&interp, -42);
    EXPECT_STREQ(interp.result, "-42");
    EXPECT_EQ(interp.result_len, 3);
    EXPECT_EQ(interp.result_type, 0);
    // Removes the block, so the next number cannot reuse one and needs memory of its own.
    moxelSetResult(&interp, nullptr, 0);
    moxelSetResultInt(&interp, INT64_MIN);
    EXPECT_STREQ(interp.result, "-9223372036854775808");

    char* whole = moxelCopyText("abc");
    char* part = moxelCopyText("abcdef", 2);
    // Null yields an allocated string rather than null, so callers can use and free the copy
    // without a check.
    char* none = moxelCopyText(nullptr);
    EXPECT_STREQ(whole, "abc");
    EXPECT_STREQ(part, "ab");
    EXPECT_STREQ(none, "");
    free(whole);
    free(part);
    free(none);
}

TEST_F(InterpTest, FrameLevelAndProcNameForMessages) {
    EXPECT_EQ(moxelFrameLevel(nullptr), 0);
    EXPECT_EQ(moxelFrameLevel(&interp), 0);
    EXPECT_STREQ(moxelProcName(nullptr), "root");
    EXPECT_STREQ(moxelProcName(&interp), "root");
}

// The FATAL line goes to standard output; the death test reads standard error, hence the dup2.
TEST(HandlerKit, OutOfMemoryEndsWithFatalLineAndCode70) {
    // The statement runs in a child process, so neither the dup2 nor the exit touches the test
    // program itself.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            moxelOutOfMemory("the parse cache");
        },
        ::testing::ExitedWithCode(MOXEL_FATAL_EXIT), "^FATAL: out of memory in the parse cache\r\n$");
    // The code is written as a number here and as MOXEL_FATAL_EXIT above, so both checks pass only
    // while the constant is 70.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            moxelOutOfMemory("");
        },
        ::testing::ExitedWithCode(70), "^FATAL: out of memory in moxel\r\n$");
}

TEST_F(InterpTest, CallFramesAndTeardownDropsOpenFrames) {
    // Opens a frame by hand, one level below the current one. Frame and name come from calloc and
    // strdup because the teardown frees both; the zeroed memory leaves vars null.
    auto push = [&](const char* name) {
        auto* f = static_cast<moxelCallFrame*>(calloc(1, sizeof(moxelCallFrame)));
        f->level = interp.callframe->level + 1;
        f->parent = interp.callframe;
        f->proc_name = strdup(name);
        interp.callframe = f;
        return f;
    };
    moxelCallFrame* root = interp.callframe;
    moxelCallFrame* one = push("outer");
    moxelCallFrame* two = push("inner");
    // Levels outside the open range are clamped: -1 gives the root and 99 the innermost frame,
    // here level 2.
    EXPECT_EQ(moxelGetCallFrame(&interp, -1), root);
    EXPECT_EQ(moxelGetCallFrame(&interp, 0), root);
    EXPECT_EQ(moxelGetCallFrame(&interp, 1), one);
    EXPECT_EQ(moxelGetCallFrame(&interp, 2), two);
    EXPECT_EQ(moxelGetCallFrame(&interp, 99), two);
    EXPECT_EQ(moxelGetCallFrame(nullptr, 0), nullptr);
    EXPECT_STREQ(moxelProcName(&interp), "inner");

    // Teardown with procedure frames still open frees them all (LeakSanitizer checks), and hands
    // every frame's variables to the store, innermost first, the root's last.
    static int marker[3];
    // The addresses only serve as labels. Subtracting marker in the hook turns them back into 0
    // for the root, 1 for outer and 2 for inner.
    root->vars = reinterpret_cast<moxelVar*>(&marker[0]);
    one->vars = reinterpret_cast<moxelVar*>(&marker[1]);
    two->vars = reinterpret_cast<moxelVar*>(&marker[2]);
    // Static, because the hook is a plain function pointer and a lambda that captures cannot
    // convert to one. It outlives the test, hence the clear before use.
    static std::vector<int> order;
    order.clear();
    g_interp_hooks.free_frame_vars = [](moxelInterp*, moxelCallFrame* frame) {
        order.push_back(static_cast<int>(reinterpret_cast<int*>(frame->vars) - marker));
    };
    moxelFreeInterp(&interp);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    moxelInitInterp(&interp);  // for TearDown
}

// A procedure record may be shared by several commands. Removing "myproc" keeps it, since "alias"
// still points to it; removing "alias", the last user, frees it. Freeing at the first removal
// would leave the other command with a dangling pointer.
TEST_F(InterpTest, UnregisterKeepsOrderAndSharedProcedure) {
    void* proc = malloc(16);
    add("alpha");
    add("myproc", handler_b, proc, 1);
    add("alias", handler_b, proc, 1);
    add("zed");
    EXPECT_EQ(moxelCountCommandsByPrivdata(&interp, proc), 2);
    EXPECT_EQ(moxelUnregisterCommand(&interp, "myproc"), 1);
    EXPECT_EQ(g_proc_frees, 0);
    moxelCmd* alias = moxelGetCommand(&interp, "alias");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->privdata, proc);
    EXPECT_EQ(names(), (std::vector<std::string>{"alias", "alpha", "zed"}));
    EXPECT_EQ(moxelUnregisterCommand(&interp, "myproc"), 0);
    EXPECT_EQ(moxelUnregisterCommand(&interp, "::zed"), 0);  // removal is by exact name
    EXPECT_EQ(moxelUnregisterCommand(&interp, "alias"), 1);
    EXPECT_EQ(g_proc_frees, 1);
    EXPECT_EQ(moxelUnregisterCommand(&interp, "alpha"), 1);
    EXPECT_EQ(moxelUnregisterCommand(&interp, "zed"), 1);
    // Removing the last command also releases the table, leaving the pointer null rather than an
    // empty block.
    EXPECT_EQ(interp.commands, nullptr);
    EXPECT_EQ(interp.command_count, 0);
    add("again");  // an emptied table takes registrations again
    EXPECT_NE(moxelGetCommand(&interp, "again"), nullptr);
}

TEST_F(InterpTest, TeardownFreesSharedProcedureOnceAndUnsetsStandardVariables) {
    void* shared = malloc(8);
    void* single = malloc(8);
    add("p1", handler_b, shared, 1);
    add("p2", handler_b, shared, 1);
    add("p3", handler_b, single, 1);
    add("plain");
    moxelFreeInterp(&interp);
    // Three commands carry two different records, so two frees are right; a third would free the
    // shared one twice.
    EXPECT_EQ(g_proc_frees, 2);
    EXPECT_EQ(std::count(g_freed_procs.begin(), g_freed_procs.end(), shared), 1);
    EXPECT_EQ(interp.commands, nullptr);
    EXPECT_EQ(interp.callframe, nullptr);
    EXPECT_EQ(interp.result, nullptr);
    // The teardown unsets a fixed list of 24 names through the hook. The count and three positions
    // are pinned, so a change to that list has to be repeated here.
    ASSERT_EQ(g_unset_names.size(), 24u);
    EXPECT_EQ(g_unset_names.front(), "argc");
    EXPECT_EQ(g_unset_names[19], "win64");
    EXPECT_EQ(g_unset_names.back(), "errorMsg");
    EXPECT_EQ(moxelFreeInterp(nullptr), 0);
    moxelInitInterp(&interp);  // for TearDown
}

TEST_F(InterpTest, HandlerQueriesAndUnregisterHandler) {
    add("m");
    add("b1", handler_b);
    add("a");
    add("b2", handler_b);
    // The table is sorted a, b1, b2, m, and the first entry with the handler wins. That gives "a"
    // for handler_a, although "m" was registered earlier.
    EXPECT_STREQ(moxelHandlerName(&interp, handler_b), "b1");
    EXPECT_STREQ(moxelHandlerName(&interp, handler_a), "a");
    // add() passes null private data by default, so a null key matches all four commands.
    EXPECT_EQ(moxelCountCommandsByPrivdata(&interp, nullptr), 4);
    EXPECT_EQ(moxelUnregisterHandler(&interp, nullptr), 0);
    // Returns 1 for success, not a count: both b1 and b2 are gone afterwards.
    EXPECT_EQ(moxelUnregisterHandler(&interp, handler_b), 1);
    EXPECT_EQ(moxelHandlerName(&interp, handler_b), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "m"}));
    // The return values run the other way here: 1 for a null interpreter, 0 after the table was
    // freed.
    EXPECT_EQ(moxelFreeCommands(nullptr), 1);
    EXPECT_EQ(moxelFreeCommands(&interp), 0);
    EXPECT_EQ(interp.commands, nullptr);
}

TEST(InterpValues, VarTypeNames) {
    // The position in this array is the type code, so the order matters. Codes outside 0 to 10
    // give "error", while "unknown" is the regular name of code 9.
    const char* expected[] = {"auto",  "const",   "array",      "struct", "field", "pointer",
                              "variant", "dictionary", "stack", "unknown", "list"};
    for (int i = 0; i <= 10; ++i) EXPECT_STREQ(moxelVarTypeName(i), expected[i]);
    EXPECT_STREQ(moxelVarTypeName(-1), "error");
    EXPECT_STREQ(moxelVarTypeName(11), "error");
}

struct IntCase {
    const char* text;
    // 0 when the text was accepted, 1 when it was refused.
    int code;
    int64_t value;
};
class ParseIntegerTest : public ::testing::TestWithParam<IntCase> {};

std::string int_name(const ::testing::TestParamInfo<IntCase>& info) {
    return moxel_test::param_name(info.index, {moxel_test::text_or(info.param.text)});
}
TEST_P(ParseIntegerTest, Reads) {
    // The odd start value proves that the routine stores a result each time: refused and null text
    // must overwrite it with 0.
    int64_t v = 12345;
    EXPECT_EQ(moxelParseInteger(nullptr, GetParam().text, &v), GetParam().code);
    EXPECT_EQ(v, GetParam().value);
}
// A leading zero alone does not mean octal: "017" is 17, while "0o17" is 8 + 7 = 15. Reading stops
// at the first unfit character, so "42abc" gives 42 and "abc" gives 0 without an error. An "&"
// without a known base letter is refused. Sixteen hex F digits fill all 64 bits and read as -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIntegerTest,
    ::testing::Values(IntCase{"0x1F", 0, 31}, IntCase{"0X1f", 0, 31}, IntCase{"&b101", 0, 5},
                      IntCase{"&H10", 0, 16}, IntCase{"0b101", 0, 5}, IntCase{"0o17", 0, 15},
                      IntCase{"017", 0, 17}, IntCase{"42abc", 0, 42}, IntCase{"  -7", 0, -7},
                      IntCase{"&q1", 1, 0}, IntCase{"&", 1, 0}, IntCase{"abc", 0, 0},
                      IntCase{"0", 0, 0}, IntCase{"0xFFFFFFFFFFFFFFFF", 0, -1},
                      IntCase{"9223372036854775807", 0, INT64_MAX}, IntCase{nullptr, 0, 0}),
    int_name);

struct TypeCase {
    const char* text;
    const char* kind;
};
class ValueTypeTest : public ::testing::TestWithParam<TypeCase> {};

std::string type_name(const ::testing::TestParamInfo<TypeCase>& info) {
    return moxel_test::param_name(info.index, {info.param.text, info.param.kind});
}
TEST_P(ValueTypeTest, Classifies) {
    char out[256];
    ASSERT_EQ(moxelValueType(GetParam().text, out, sizeof out), 1);
    EXPECT_STREQ(out, GetParam().kind) << GetParam().text;
}
// Whole numbers are split at the signed 32-bit limits: 2147483647 is "integer" and one more is
// "int64". There is no upper check, so 23 digits are still "int64". A bare "0x" counts as
// "hexint", but an exponent needs digits on both sides, so "1e" and "e5" are strings.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueTypeTest,
    ::testing::Values(TypeCase{"", "empty"}, TypeCase{"1.5", "float"}, TypeCase{"-.5", "float"},
                      TypeCase{"1.2.3", "string"}, TypeCase{"0x", "hexint"},
                      TypeCase{"&hFF", "hexint"}, TypeCase{"0x1g", "string"},
                      TypeCase{"0b101", "binary"}, TypeCase{"&B1", "binary"}, TypeCase{"0o17", "octal"},
                      TypeCase{"0o8", "string"}, TypeCase{"42", "integer"}, TypeCase{" \t-12", "integer"},
                      TypeCase{"2147483647", "integer"}, TypeCase{"-2147483648", "integer"},
                      TypeCase{"2147483648", "int64"}, TypeCase{"-2147483649", "int64"},
                      TypeCase{"99999999999999999999999", "int64"}, TypeCase{"-", "string"},
                      TypeCase{"{a b}", "list"}, TypeCase{"1e5", "sci"}, TypeCase{"-1.5E+10", "sci"},
                      TypeCase{"1e", "string"}, TypeCase{"e5", "string"}, TypeCase{"hello", "string"}),
    type_name);

TEST(InterpValues, ValueTypeRefusals) {
    char out[256];
    EXPECT_EQ(moxelValueType(nullptr, out, 256), 0);
    // The output buffer must have at least 256 bytes; 255 is refused even though the answer would
    // fit.
    EXPECT_EQ(moxelValueType("1", out, 255), 0);
}

// A reference is a name, optionally after "$", "." or "&", with a non-empty index in parentheses.
// Text may follow the index. "a()" fails for its empty index, but "a()x)" passes because there is
// text between the "(" and the last ")".
TEST(InterpValues, ArrayRefForms) {
    struct {
        const char* text;
        int expected;
    } cases[] = {{"a(1)", 1},   {"$a(1)", 1},  {"_x(k)x", 1}, {".a(b)", 1}, {"&p(1)", 1},
                 {"a()", 0},    {"a()x)", 1},  {"a(1", 0},    {"(a)", 0},   {"1a(1)", 0},
                 {"$", 0},      {"", 0},       {"ab", 0},     {"a)(1", 0}};
    for (auto& c : cases) EXPECT_EQ(moxelIsArrayRef(c.text), c.expected) << c.text;
    EXPECT_EQ(moxelIsArrayRef(nullptr), 0);
}

TEST(InterpValues, JoinArgs) {
    // The words are writable arrays because joining strips their braces in place. The arguments
    // are the word count and the index of the first word to join.
    char w0[] = "let", w1[] = "a b", w2[] = "c", w3[] = "{{x}}", w4[] = "{p q}", w5[] = "{one}";
    char* argv[] = {w0, w1, w2, w3, w4};
    char* joined = moxelJoinArgs(argv, 3, 1);
    // "a b" is put in braces so that it still reads as one word in the joined text.
    EXPECT_STREQ(joined, "{a b} c");
    free(joined);
    joined = moxelJoinArgs(argv, 5, 3);
    EXPECT_STREQ(joined, "x {p q}");
    EXPECT_STREQ(w3, "x");  // the caller's word lost its braces
    free(joined);
    char* single[] = {w0, w5};
    joined = moxelJoinArgs(single, 2, 1);
    // A single remaining word is returned as it stands, braces included, unlike "{{x}}" above,
    // which was joined with another word.
    EXPECT_STREQ(joined, "{one}");
    free(joined);
    // Null is returned when the start index leaves no words, is negative, or the array is null.
    EXPECT_EQ(moxelJoinArgs(argv, 2, 2), nullptr);
    EXPECT_EQ(moxelJoinArgs(nullptr, 2, 0), nullptr);
    EXPECT_EQ(moxelJoinArgs(argv, 2, -1), nullptr);
}

TEST_F(InterpTest, ProcListingWords) {
    add("puts");
    add("if");
    char l0[] = "proc greet {} {puts hi}\n", l1[] = "sub\tsetup x\n", l2[] = "noproc x procedure";
    char* lines[] = {l0, l1, l2};
    char** words = nullptr;
    int n = moxelListProcsWords(&interp, lines, 3, &words);
    // The words are copied out before the array is freed, since the checks below still need them.
    std::vector<std::string> got(words, words + n);
    free_string_array(&words, n);
    // "proc " inside "noproc x" matches too: the scan is a plain substring search.
    std::vector<std::string> sorted_by_len = got;
    std::stable_sort(sorted_by_len.begin(), sorted_by_len.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    // The list must run from short to long. The sort is stable, so it changes nothing when the
    // lengths already ascend, and words of equal length may come in either order.
    EXPECT_EQ(got, sorted_by_len);
    for (const char* w : {"puts", "if", "#greet", "#setup", "#x"})
        EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w;
    // Two commands and three procedure names, the latter marked with "#".
    EXPECT_EQ(got.size(), 5u);

    moxelInterp empty;
    memset(&empty, 0, sizeof empty);
    // With an empty command table the result is 0 and words becomes null, although the lines still
    // hold procedures.
    EXPECT_EQ(moxelListProcsWords(&empty, lines, 3, &words), 0);
    EXPECT_EQ(words, nullptr);
}

}  // namespace
