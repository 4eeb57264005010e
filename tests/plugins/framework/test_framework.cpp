// The framework every plug-in compiles in, driven through fake host routines, and the plug-in-side
// library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "plugins/framework/framework.h"
#include "plugins/framework/plugin_lib.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/scratch_dir.h"

// The test program poses as a plug-in. The names given here are read back in
// RoutinesCountWhatIsGiven, through the command list and the export count.
MOXEL_PLUGIN_IDENTITY(109, "20211229", "Framework Test", true);
MOXEL_PLUGIN_COMMANDS("one", "two");
MOXEL_PLUGIN_FUNCTIONS("dorvoOne", "dorvoTwo");

// Declared by hand, so the order and number of these 17 slots must match the definition: with C
// linkage the linker does not check parameter types.
extern "C" int _export_common_routines(moxelHostGetVar, moxelHostSetVar, moxelHostAppendDynamic, moxelHostFreeDynamic,
                                       moxelHostGetCallFrame, moxelHostFindCommand, moxelHostGetCommand,
                                       moxelHostSplitList, moxelHostFreeStringArray, moxelHostSetResult,
                                       moxelHostMalloc, moxelHostFree, moxelHostGetArrayElement,
                                       moxelHostSetArrayElement, moxelHostAppendStringArray, moxelHostUnsetVar,
                                       moxelHostAssignVar);
extern "C" const char** _get_command_list();
extern "C" int _get_export_count();

namespace {

// A host of its own: a table of named handlers that slot 7 answers from, counting its lookups.
int g_lookups = 0;
// fake_get_command hands out addresses of entries in this map. A std::map keeps them valid when
// other entries are added or erased, so handlers already bound survive the erase of "run".
std::map<std::string, moxelCmdView> g_table;
std::string g_last_eval;

int fake_handler(moxelInterp*, int argc, char** argv, void*) {
    // Records the command name and first argument, so a test can tell both which handler was
    // reached and what text it was given.
    g_last_eval = argc > 1 ? std::string(argv[0]) + ":" + argv[1] : argv[0];
    return 0;
}

moxelCmd* fake_get_command(moxelInterp*, const char* name) {
    // Counted before the search, so lookups that find nothing are included.
    ++g_lookups;
    auto it = g_table.find(name);
    return it == g_table.end() ? nullptr : reinterpret_cast<moxelCmd*>(&it->second);
}
int fake_set_result(moxelInterp*, const char*, int) { return 0; }

// Supplies only slots 7 and 10. A test whose code needs another host routine has to hand it over
// itself.
void give_routines(moxelHostGetCommand get_command) {
    _export_common_routines(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, get_command, nullptr, nullptr,
                            fake_set_result, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

class Framework : public ::testing::Test {
protected:
    // Each text() call returns what was written since the one before, so the tests can compare one
    // message at a time.
    capture::pipe_stream out;
    void SetUp() override {
        // The binding state is global and would carry over between tests; once linked, moxel_init
        // looks nothing up and the counts below would fail. moxel_host is not reset here, so tests
        // that need routines call give_routines first.
        moxel_bound = {};
        g_lookups = 0;
        g_table.clear();
        for (const char* name : {"eval", "vars", "subst", "set", "expr", "run"})
            g_table[name] = moxelCmdView{const_cast<char*>(name), fake_handler};
        // By convention this variable forces colour even away from a terminal, and escape codes
        // would upset the exact text comparisons.
        unsetenv("CLICOLOR_FORCE");
    }
};

TEST_F(Framework, RoutinesCountWhatIsGiven) {
    int dummy = 0;
    (void)dummy;
    // Four slots are filled: get_command, set_result, malloc and free. Null ones are not counted.
    EXPECT_EQ(_export_common_routines(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, fake_get_command, nullptr,
                                      nullptr, fake_set_result, malloc, free, nullptr, nullptr, nullptr, nullptr,
                                      nullptr),
              4);
    EXPECT_EQ(moxel_host.get_command, fake_get_command);
    EXPECT_EQ(_get_export_count(), 2);
    EXPECT_STREQ(_get_command_list()[1], "two");
}

TEST_F(Framework, BindsOnceAndCallsTheBoundHandlers) {
    give_routines(fake_get_command);
    EXPECT_EQ(moxel_init(nullptr), 0);
    int after_first = g_lookups;
    EXPECT_EQ(after_first, 6);  // eval vars subst set expr run
    EXPECT_EQ(moxel_init(nullptr), 0);
    EXPECT_EQ(g_lookups, after_first);  // later calls look up nothing
    EXPECT_EQ(moxel_call_eval(nullptr, "puts x"), 0);
    EXPECT_EQ(g_last_eval, "eval:puts x");
    EXPECT_EQ(moxel_call_subst(nullptr, "$y"), 0);
    EXPECT_EQ(g_last_eval, "subst:$y");
}

TEST_F(Framework, MissingRecordsAreReported) {
    give_routines(fake_get_command);
    // "run" is the last of the six lookups, so the five before it have been bound by the time the
    // failure is reported.
    g_table.erase("run");
    EXPECT_EQ(moxel_init(nullptr), 1);
    EXPECT_EQ(out.text(), "\nException in [moxel_init: run not linked\n] at line 0\n");
    EXPECT_NE(moxel_bound.expr, nullptr);  // those found before stay
    EXPECT_EQ(moxel_bound.linked, 0);
    // Without the routines at all nothing is called through a null pointer.
    moxel_host = {};
    // Cleared as well because the failed attempt left its found handlers here, and moxel_call_eval
    // could still have reached one.
    moxel_bound = {};
    EXPECT_EQ(moxel_init(nullptr), 1);
    EXPECT_NE(out.text().find("host routines not linked"), std::string::npos);
    EXPECT_EQ(moxel_call_eval(nullptr, "x"), 1);
}

TEST_F(Framework, WrongArgsAndExceptionReports) {
    char w0[] = "cpu", w1[] = "a", w2[] = "b";
    char* argv[] = {w0, w1, w2, nullptr};
    // With arguments present the message quotes the command and its first argument only. With a
    // count of 1 it quotes the name alone, and with 0 it prints nothing and returns 1 instead of
    // 6.
    EXPECT_EQ(moxel_wrong_args(nullptr, 3, argv), 6);
    EXPECT_EQ(out.text(), "Wrong number of args (3) for 'cpu a'\nArguments may need enclosing [] {} or \"\". Try: help cpu\n");
    EXPECT_EQ(moxel_wrong_args(nullptr, 1, argv), 6);
    EXPECT_EQ(out.text(), "Wrong number of args (1) for 'cpu'\nArguments may need enclosing [] {} or \"\". Try: help cpu\n");
    EXPECT_EQ(moxel_wrong_args(nullptr, 0, argv), 1);
    EXPECT_EQ(out.text(), "");
    moxel_source_line = 12;
    // Without a command the report is just the detail in brackets; the source line set above
    // appears only in the form that names a command.
    EXPECT_EQ(moxel_exception_report(nullptr, "detail"), 1);
    EXPECT_EQ(out.text(), " (detail)\n");
    EXPECT_EQ(moxel_exception_report("cmd", nullptr), 1);
    EXPECT_EQ(out.text(), "\nException in [cmd] at line 12\n");
}

TEST_F(Framework, CommandsNeverLetAnExceptionOut) {
    give_routines(fake_get_command);
    char w0[] = "one";
    char* argv[] = {w0, nullptr};
    // An int is thrown because it is no std::exception, so a handler for that class alone would
    // let it through. The explicit return type is needed, as the lambda has no return statement to
    // deduce it from.
    int code = moxel_command(nullptr, 1, argv, 99, []() -> int { throw 42; });
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.text().find("Exception in [one] at line 99"), std::string::npos);
    EXPECT_EQ(moxel_command(nullptr, 1, argv, 100, []() -> int { return 3; }), 3);
}

TEST_F(Framework, ErrorMessagesAreBounded) {
    std::string long_text(5000, 'x');
    EXPECT_EQ(moxel_set_error_msg(nullptr, "%s\r\n", long_text.c_str()), 1);
    std::string shown = out.text();
    // The message is cut to 1023 characters, which with a terminator fill 1024 bytes. The cut
    // takes the "\r\n" of the format with it, yet the output still ends in one newline.
    EXPECT_EQ(shown, std::string(1023, 'x') + "\n");
    // An empty message still counts as an error and returns 1; only a null format returns 0.
    EXPECT_EQ(moxel_set_error_msg(nullptr, "%s", ""), 1);
    EXPECT_EQ(moxel_set_error_msg(nullptr, nullptr), 0);
}

// ---- The plug-in-side library ----------------------------------------------------------------------

TEST(PluginLib, InPlaceEdits) {
    char a[16] = "abc ";
    // The text keeps its length: the insert shifts it right and the last character falls off, here
    // the space. An empty string therefore stays empty.
    EXPECT_STREQ(insert_char(a, '/', 0), "/abc");
    char b[16] = "abc";
    EXPECT_STREQ(insert_char(b, '/', 0), "/ab");
    char c[16] = "";
    EXPECT_STREQ(insert_char(c, '/', 0), "");
    EXPECT_STREQ(last_line("one\r\ntwo"), "two");
    EXPECT_STREQ(last_line("one\n"), "");
    EXPECT_STREQ(last_line("plain"), "plain");
    EXPECT_EQ(last_line(nullptr), nullptr);
    char out[260];
    // The value starts after the last colon, with leading spaces skipped; text without a colon is
    // copied whole.
    EXPECT_STREQ(value_after_colon("Size: 12:  34", out), "34");
    EXPECT_STREQ(value_after_colon("none", out), "none");
    char p1[261] = "c:\\dir", p2[261] = "c:\\dir\\";
    // Backslashes in the path become the given separator, and the join has exactly one whether
    // neither side or both bring their own.
    EXPECT_STREQ(path_append(p1, "sub", '/'), "c:/dir/sub");
    EXPECT_STREQ(path_append(p2, "\\sub", '/'), "c:/dir/sub");
    char buf[8] = "ab";
    EXPECT_STREQ(append_char_in_place(buf, 'c'), "abc");
}

TEST(PluginLib, Lookups) {
    EXPECT_STREQ(colour_name(0), "0");
    // 16 and -1 lie outside the table and fall back to "0", the same answer as colour 0.
    EXPECT_STREQ(colour_name(16), "0");
    EXPECT_STREQ(colour_name(-1), "0");
    EXPECT_STREQ(colour_name(6), "orange");
    EXPECT_STREQ(colour_name(15), "white");
    EXPECT_EQ(is_month_abbrev("december"), 1);
    EXPECT_EQ(is_month_abbrev("de"), 0);
    EXPECT_EQ(is_month_abbrev("Foo"), 0);
    char x[] = "x", empty[] = "", y[] = "Y";
    char* arr[] = {x, empty, y};
    // The last argument asks for a match in any case.
    EXPECT_EQ(string_in_array(arr, 3, "y", 1), 1);
    EXPECT_EQ(string_in_array(arr, 3, "y", 0), 0);
    // The array does hold an empty string, but a search for one finds nothing.
    EXPECT_EQ(string_in_array(arr, 3, "", 0), 0);
    EXPECT_EQ(consists_of_char("000", '0'), 1);
    EXPECT_EQ(consists_of_char("", '0'), 0);
    EXPECT_EQ(consists_of_char("010", '0'), 0);
    EXPECT_EQ(is_exact_multiple(9, 3), 1);
    // Zero is not accepted as a multiple, although 0 % 3 is 0.
    EXPECT_EQ(is_exact_multiple(0, 3), 0);
    EXPECT_EQ(is_whole_number(2.5), 0);
    EXPECT_STREQ(ltoa_static(-255, 10), "-255");
    EXPECT_STREQ(ltoa_static(255, 16), "ff");
    char* r = repeat_char(3, '-');
    EXPECT_STREQ(r, "---");
    // repeat_char and strdup_n return memory that the caller frees.
    free(r);
    EXPECT_EQ(repeat_char(0, '-'), nullptr);
    char* d = strdup_n("abcdef", 3);
    EXPECT_STREQ(d, "abc");
    free(d);
}

TEST(PluginLib, Numbers) {
    char out[256];
    EXPECT_STREQ(format_int64_commas(1234567, out, ',', 3, 0), "1,234,567");
    EXPECT_STREQ(format_double_commas_static(1234.5, 2, ',', 3, 0), "1,234.50");
}

TEST(PluginLib, QueueDropsTheOldestWhenFull) {
    LongQueue q(3);
    EXPECT_EQ(q.push(1), 1);
    EXPECT_EQ(q.push(2), 1);
    EXPECT_EQ(q.push(3), 1);
    EXPECT_EQ(q.push(4), 1);
    // With room for three, pushing 4 dropped the 1, so 2 is now the oldest.
    EXPECT_EQ(q.pop(), 2u);
    // With keep set, a full queue refuses new values instead of dropping old ones: 5 fills the
    // place freed by the pop, 6 is turned away with 0, and 3 is still next out.
    q.keep = 1;
    EXPECT_EQ(q.push(5), 1);
    EXPECT_EQ(q.push(6), 0);
    EXPECT_EQ(q.pop(), 3u);
    q.free();
    // After free the queue accepts nothing, and a pop gives 0, which a caller cannot tell from a
    // stored 0.
    EXPECT_EQ(q.push(1), 0);
    EXPECT_EQ(q.pop(), 0u);
}

TEST(PluginLib, FilesAndLogs) {
    moxel_test::ScratchDir scratch{"moxel-plugin-lib"};
    for (int i = 0; i < 5; ++i) {
        FILE* f = fopen(scratch.file("f" + std::to_string(i) + ".txt").c_str(), "w");
        fputs("data", f);
        fclose(f);
    }
    mkdir(scratch.file("sub").c_str(), 0755);
    char** names = nullptr;
    EXPECT_EQ(get_file_list(scratch.path().c_str(), &names, 2), 2);
    // Directory order is not fixed, so which two files come back is unknown; only the folder
    // prefix is checked. Both the names and the array are the caller's to free.
    EXPECT_EQ(std::string(names[0]).rfind(scratch.path() + "/", 0), 0u);
    for (int i = 0; i < 2; ++i) free(names[i]);
    free(names);
    names = nullptr;
    // A limit of 0 means no limit.
    EXPECT_EQ(get_file_list(scratch.path().c_str(), &names, 0), 5);  // the folder is no file
    for (int i = 0; i < 5; ++i) free(names[i]);
    free(names);

    std::string log = scratch.file("x.log");
    EXPECT_EQ(write_log_line(log.c_str(), 1, 2, "a", ""), 1);
    char* text = nullptr;
    int64_t n = read_file_to_buffer(log.c_str(), &text, 0, "rb");
    ASSERT_GT(n, 0);
    std::string line(text, static_cast<size_t>(n));
    free(text);
    // Compares just the last ten bytes, leaving out the start of the line. Each text is quoted, an
    // empty one becomes a bare pair of quotes, and the line ends in CR LF.
    EXPECT_EQ(line.substr(line.size() - 10), "\",\"a\",\"\"\r\n");
    // A log past 1 MB starts again; one of exactly 1 MB stays.
    FILE* f = fopen(log.c_str(), "wb");
    std::string mb(1048576, 'x');
    fwrite(mb.data(), 1, mb.size(), f);
    fclose(f);
    // The size is judged before writing: at exactly 1048576 bytes this line is appended and takes
    // the file past the limit, so the next write starts it afresh.
    write_log_line(log.c_str(), 3, 0);
    struct stat st;
    stat(log.c_str(), &st);
    EXPECT_GT(st.st_size, 1048576);
    write_log_line(log.c_str(), 3, 0);
    stat(log.c_str(), &st);
    EXPECT_LT(st.st_size, 100);

    char* b64 = nullptr;
    // Four bytes encode as one full group of three and one byte left over, hence eight characters
    // ending in two padding signs.
    EXPECT_STREQ(file_to_base64(scratch.file("f0.txt").c_str(), &b64, 76, 0), "ZGF0YQ==");
    free(b64);
}

}  // namespace
