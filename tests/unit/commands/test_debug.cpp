// The inspection displays as a redirected stream and a terminal show them (layout, whole
// addresses, colours), the trace log, and the handlers' answers where a script cannot reach them.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/stream_capture.h"
#include "commands/debug.h"
#include "commands/options_help.h"
#include "core/cli.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/live_blocks.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/linked_list.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Gives the bare lower-case digits with no prefix and no leading zeros, so each expected text
// writes its own "0x". The 32-byte buffer has room to spare: a 64-bit address needs at most 16
// digits and the terminator.
std::string hex(const void* p) {
    char text[32];
    snprintf(text, sizeof text, "%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

class DebugCommands : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        keep(g_verbose, 1);
        InterpFixture::SetUp();
    }

    // What a command printed on a redirected standard output.
    std::string printed(std::vector<std::string> words, int* code = nullptr) {
        // The capture has to exist before the command runs and is read before it goes out of
        // scope. The command's result stays in the interpreter, so a test can still call result()
        // after this returns.
        capture::pipe_stream out;
        int c = run(std::move(words));
        // A caller that passes no pointer has the return code dropped without a check.
        if (code) *code = c;
        return out.text();
    }
};

TEST_F(DebugCommands, InspectShowsTheRecordWithWholeAddresses) {
    // The compiler turns \t into a real tab, so the stored value is three characters. The display
    // below shows it as 'a.b', with a dot in place of the control character.
    ASSERT_EQ(eval("set x {a\tb}"), MOXEL_OK);
    moxelVar* x = moxelFindVarInFrame(interp.callframe, "x");
    ASSERT_NE(x, nullptr);
    std::string line(70, '-');
    // The whole output is compared, so a change of one blank in the layout fails the test.
    // Addresses differ from run to run, which is why the record's own address and its next pointer
    // are formatted from the live record. The remaining pointers are null here and print as 0x0.
    std::string want = line + "\n" + "INSPECT Var 'x' at 0x" + hex(x) + " (note)\n" + line + "\n" +
                       "Level:          '0'\n"
                       "Name:           'x'\n"
                       "Value:          'a.b'\n"
                       "Type:            0 (auto)\n"
                       "Subscript:      '<NULL>'...\n"
                       "Size:            0\n"
                       "List:          0x0\n"
                       "Stack:         0x0\n"
                       "Table:         0x0\n"
                       "Variant:       0x0\n"
                       "Parent:        0x0\n"
                       "Next->:        0x" + hex(x->next) + "\n" +
                       "Changed:         1\n"
                       "is_pointer       0\n"
                       "is_constant      0\n"
                       "is_protected     0\n"
                       "ignore_case      0\n" + line + "\n\n";
    int code = 0;
    EXPECT_EQ(printed({"inspect", "x", "note"}, &code), want);
    EXPECT_EQ(code, MOXEL_OK);
    // The result tells found from not found, "1" here and "0" for the failed lookup below,
    // separately from the return code.
    EXPECT_EQ(result(), "1");
    // A subscript names the array; unbalanced parentheses name nothing.
    ASSERT_EQ(eval("array set arr {k v}"), MOXEL_OK);
    EXPECT_NE(printed({"inspect", "arr(k)"}).find("Type:            2 (array)"), std::string::npos);
    // Without the closing parenthesis the word is not split into name and subscript, so the
    // message quotes 'arr(k' in full.
    std::string missing = printed({"inspect", "arr(k"}, &code);
    EXPECT_EQ(code, MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_NE(missing.find("inspect: Variable 'arr(k' not found at level 0 in root"), std::string::npos);
}

TEST_F(DebugCommands, WalkListsRecordsInColumnsWideEnoughForTheirAddresses) {
    // The order of creation matters: walk lists the newest record first, so the rows are the long
    // name, then a, then c.
    ASSERT_EQ(eval("const c 2; set a 1; set a_name_longer_than_twenty_two {x}"), MOXEL_OK);
    std::string text = printed({"walk"});
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "walk: Level 0");
    // The heading is the third line, the rule the fourth, and the records start at index 4. The
    // column is measured from the heading and not written as a number, because the address column
    // before it can vary in width.
    size_t name_column = lines[2].find("Name");
    ASSERT_NE(name_column, std::string::npos);
    EXPECT_EQ(lines[3], std::string(75, '-'));
    // Newest first; each row's name starts under "Name" and its address is the record's, whole.
    const char* names[] = {"a_name_longer_than_t...'x'", "a ", "c "};
    int row = 4;
    for (const char* name : names) {
        // Turns the printed form back into a variable name by cutting at the first blank or dot:
        // "a " gives "a", and the long entry gives its 20 printed characters, which the next line
        // maps to the full name for the lookup.
        std::string record = std::string(name).substr(0, std::string(name).find_first_of(" ."));
        if (record == "a_name_longer_than_t") record = "a_name_longer_than_twenty_two";
        moxelVar* var = moxelFindVarInFrame(interp.callframe, record.c_str());
        ASSERT_NE(var, nullptr) << record;
        const std::string& l = lines[static_cast<size_t>(row++)];
        // The heading stands one column left of the names, as it always has.
        EXPECT_EQ(l.find(name), name_column + 1) << l;
        // The blanks on both sides make this a match of the complete address; a shortened one, or
        // one run together with the next column, would not be found.
        EXPECT_NE(l.find(" 0x" + hex(var) + " "), std::string::npos) << l;
    }
    // Type words are right-aligned in eight columns, so "auto" gets four blanks and "const" three.
    // Row 4 is the long name and row 6 is the constant c.
    EXPECT_EQ(lines[4].substr(0, 8), "    auto");
    EXPECT_EQ(lines[6].substr(0, 8), "   const");
    // The newest variable holds 'x', so finding the value '1' would mean that the row for a had
    // been printed as well.
    EXPECT_EQ(printed({"walk", "1"}).find("'1'"), std::string::npos);  // at most one variable: the newest
    int code = 0;
    printed({"walk", "-level", "5"}, &code);
    EXPECT_EQ(code, MOXEL_ERROR);
}

TEST_F(DebugCommands, DumpShowsDataAndTheLinkChain) {
    ASSERT_EQ(eval("set g {Hi\r\n}"), MOXEL_OK);
    moxelVar* g = moxelFindVarInFrame(interp.callframe, "g");
    ASSERT_TRUE(g && g->value);
    std::string data = hex(g->value);
    // The address column is at least eight wide and grows with the address. A 12-digit address
    // gives four extra blanks in the heading and four extra hyphens in the rule.
    std::string pad(data.size() > 8 ? data.size() - 8 : 0, ' ');
    std::string text = printed({"dump", "g"});
    // The title gives the data address in decimal and then in hex. A row has room for 16 bytes at
    // three columns each: four bytes are present, so 12 blanks fill the first half and 24 the
    // second. In the text column CR shows as \x11 and LF as \xD9, followed by 12 blanks to reach
    // 16.
    std::string want = "\n var 'g' level 0 (0x" + hex(g) + ") data @" +
                       std::to_string(reinterpret_cast<uintptr_t>(g->value)) + " (0x" + data + ")\n \n" +
                       "\n Address" + pad + "    0  1  2  3  4  5  6  7    8  9  A  B  C  D  E  F  ASCII\n" +
                       " --------" + std::string(pad.size(), '-') +
                       "  -----------------------   -----------------------  ----------------\n" + " " + data +
                       "  48 69 0D 0A " + std::string(12, ' ') + "- " + std::string(24, ' ') + " Hi\x11\xD9" +
                       std::string(12, ' ') + "\n" + "\n * Var 0::'g' has no parents\n";
    EXPECT_EQ(text, want);

    // Through a global link: the table of parents, the link's own record first.
    ASSERT_EQ(eval("proc p {} { global g; dump g }"), MOXEL_OK);
    capture::pipe_stream out;
    ASSERT_EQ(eval("p"), MOXEL_OK);
    text = out.text();
    EXPECT_NE(text.find("\n \xDA Parents of 1::g (0x"), std::string::npos) << text;
    // The chain ends at the level 0 record, which has no parent, so its arrow points to eight
    // zeros.
    EXPECT_NE(text.find(" \xC0\xC4  0::g                   \t0x" + hex(g) + " -> 0x00000000  auto   False\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("     Value: 'Hi\n'"), std::string::npos);

    int code = 0;
    // Here the parentheses balance, so the subscript is split off and the message names just
    // 'nosuch'.
    EXPECT_NE(printed({"dump", "nosuch(1)"}, &code).find("dump: Variable 'nosuch' not found at level 0 in root"),
              std::string::npos);
    EXPECT_EQ(code, MOXEL_ERROR);
}

TEST_F(DebugCommands, DumpOfAStructShowsItsBlockAndMembers) {
    // A struct as the struct commands leave it: the root's value is its block's address, the
    // members' values addresses inside it.
    char* block = static_cast<char*>(calloc(8, 1));
    // Fills all eight bytes and leaves no terminator, so the display must take its length from the
    // record's size.
    memcpy(block, "ABCDEFGH", 8);
    char address[32], member_address[32];
    snprintf(address, sizeof address, "%" PRIuPTR, reinterpret_cast<uintptr_t>(block));
    snprintf(member_address, sizeof member_address, "%" PRIuPTR, reinterpret_cast<uintptr_t>(block + 4));
    moxelVar* root = moxelNewVarRecord("s", address, 0);
    root->type = VAR_STRUCT;
    root->size = 8;
    // The list holds the member's name; its address and size are in the record of that name pushed
    // below. The display needs both to print the member row.
    root->list = new linked_list();
    root->list->add("s.b");
    moxelPushVar(interp.callframe, root);
    moxelVar* member = moxelNewVarRecord("s.b", member_address, 0);
    member->type = VAR_FIELD;
    member->size = 4;
    moxelPushVar(interp.callframe, member);
    std::string text = printed({"dump", "s"});
    EXPECT_NE(text.find(std::string(" struct 's' level 0 (0x") + hex(root) + ") data @" + address), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string(", 1 member(s)\n \xC0 1:'->s.b'\t=> ") + member_address + " (0x" +
                        hex(block + 4) + ") 4 byte(s)\n"),
              std::string::npos)
        << text;
    // Size 8 fills the first half of the row exactly, so the separator follows the last byte with
    // no padding.
    EXPECT_NE(text.find("41 42 43 44 45 46 47 48 - "), std::string::npos);
    EXPECT_NE(text.find(" ABCDEFGH"), std::string::npos);
    // The frame's end frees the block with the struct.
}

TEST_F(DebugCommands, DumpWithoutAVariableShowsTheLoadedScript) {
    char* saved = g_loaded_script;
    // The global is swapped for the length of the test. The checks up to the restore are EXPECTs,
    // which carry on after a failure; an ASSERT would return early and leave the global pointing
    // at the test's text.
    g_loaded_script = nullptr;
    int code = 0;
    EXPECT_NE(printed({"dump"}, &code).find("No script loaded"), std::string::npos);
    EXPECT_EQ(code, MOXEL_ERROR);
    g_loaded_script = strdup("puts a\r\nputs b\r\n");
    // With -echo the script is read from the command's result, line ends included, so no capture
    // is needed.
    EXPECT_EQ(run({"dump", "-echo"}), MOXEL_OK);
    EXPECT_EQ(result(), "puts a\r\nputs b\r\n");
    free(g_loaded_script);
    g_loaded_script = saved;
}

TEST_F(DebugCommands, DumpmemRowsAndBadAddresses) {
    char* block = static_cast<char*>(calloc(24, 1));
    // Copies 11 bytes; the 13 after them stay zero from calloc and appear as 00 and a dot.
    memcpy(block, "ABC\r\n\x01\x7f\x80xyz", 11);
    std::string at = std::to_string(reinterpret_cast<uintptr_t>(block));
    std::string hyphens(32, '-');
    // A count of -20 shows 20 bytes, in rows of 8, 8 and 4; the last row is padded with 12 blanks,
    // three for each absent byte. The hex digits are lower case here, unlike those of dump. In the
    // text column 7f appears as itself, while 01 and 80 become dots.
    std::string want = hyphens + "\n-- Memory Dump at @0x" + hex(block) + " --\n" + hyphens +
                       "\nAddress  0  1  2  3  4  5  6  7\n" + hex(block) + "\t" +
                       "41 42 43 0d 0a 01 7f 80   ABC\x11\xD9.\x7f.\n" + hex(block + 8) + "\t" +
                       "78 79 7a 00 00 00 00 00   xyz.....\n" + hex(block + 16) + "\t" + "00 00 00 00 " +
                       std::string(12, ' ') + "  ....\n" + hyphens + "\n";
    int code = 0;
    EXPECT_EQ(printed({"dumpmem", at, "-20"}, &code), want);
    EXPECT_EQ(code, MOXEL_OK);
    free(block);
    // Null, an address close to null, a negative number and the highest 64-bit address, from which
    // four bytes would run past the end. Each must be refused before the heading is printed, and
    // the message repeats the address as it was typed.
    for (const char* bad : {"0", "8", "-5", "18446744073709551615"}) {
        std::string text = printed({"dumpmem", bad, "4"}, &code);
        EXPECT_EQ(code, MOXEL_ERROR) << bad;
        EXPECT_EQ(text.find("Memory Dump"), std::string::npos) << bad;
        EXPECT_NE(text.find(std::string("dumpmem: Invalid memory access at ") + bad + " at level 0 in root"),
                  std::string::npos)
            << text;
    }
}

TEST_F(DebugCommands, VarsShowsClassesInColourOnATerminal) {
    // One variable for each class shown. 12345678901 does not fit in 32 bits, so w is listed as
    // int64, and the double braces make l a list whose single element has a blank.
    ASSERT_EQ(eval("set i 5; set f 1.5; set w 12345678901; set l {{a b}}; set s text; const k 3; array set a {x 1}"),
              MOXEL_OK);
    capture::pty_stream tty;
    ASSERT_TRUE(tty.ok());
    ASSERT_EQ(run({"vars", "-all"}), MOXEL_OK);
    // Rewrites the escape sequences as readable marks, so a piece such as "<a:5" stands for text
    // in one colour.
    std::string text = capture::colour_runs(tty.text());
    EXPECT_EQ(result(), "7");
    // Type word (and pointer mark) in the class colour, name in grey, value in the class colour,
    // a constant's in red.
    for (const char* piece : {"<b:array     >a                    <b:<array>\n>",
                              "<a:integer   >k                    <c:3     ",
                              "\n>string    s                    text     ",
                              "<9:list      >l                    <9:{a b}     ",
                              "<d:int64     >w                    <d:12345678901     ",
                              "<e:float     >f                    <e:1.5     ",
                              "<a:integer   >i                    <a:5     "})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;

    // Redirected, the same display has no escape sequence at all.
    capture::pipe_stream out;
    // The pipe is opened while the terminal capture is still in scope, so this run goes to the
    // inner one. The terminal's text has already been taken.
    ASSERT_EQ(run({"vars", "-all"}), MOXEL_OK);
    std::string plain = out.text();
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    EXPECT_NE(plain.find("integer   k                    3 "), std::string::npos);
}

TEST_F(DebugCommands, VarsAnswersThroughItsCommandRecord) {
    // The single-step prompt and plug-ins call the handler with a vector of their own.
    ASSERT_EQ(eval("set alpha 1; set beta 2"), MOXEL_OK);
    moxelCmd* vars = moxelGetCommand(&interp, "vars");
    ASSERT_NE(vars, nullptr);
    // The handler takes char**, so the words are writable arrays and not literals. The vector ends
    // in a null pointer that the count of 2 leaves out.
    char word[] = "vars", pattern[] = "b*";
    char* argv[3] = {word, pattern, nullptr};
    capture::pipe_stream out;
    EXPECT_EQ(vars->handler(&interp, 2, argv, nullptr), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_NE(out.text().find("Defined variables matching 'b*' at level 0"), std::string::npos);
}

TEST_F(DebugCommands, TraceLogGetsTheTracedCommandsInsteadOfTheConsole) {
    moxel_test::ScratchDir scratch("moxel-trace-log");
    std::string log = scratch.file("trace.log");
    const char* saved = g_trace_log_name;
    // The global borrows the buffer of the local string, so it must be put back before that string
    // goes out of scope.
    g_trace_log_name = log.c_str();
    capture::pipe_stream out;
    EXPECT_EQ(eval("trace add set; trace log enabled; set a {1 2}; trace log disabled"), MOXEL_OK);
    std::string console = out.text();
    EXPECT_EQ(eval("trace remove *"), MOXEL_OK);
    g_trace_log_name = saved;
    EXPECT_EQ(g_trace_to_log, 0);
    // Binary mode keeps the CR LF that ends the record from being translated on platforms that do
    // so.
    std::ifstream file(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A record is two quoted fields, the time and the command. The eight characters after the @
    // are a time such as 12:34:56, and the command keeps its braces.
    EXPECT_TRUE(std::regex_search(text, std::regex("^\"[0-9]{4}-[0-9]{2}-[0-9]{2}@[0-9:]{8}\",\"set a \\{1 2\\}\"\r\n$")))
        << text;
    EXPECT_EQ(console.find("Exec"), std::string::npos) << console;
}

TEST_F(DebugCommands, DebugPrintUndoesEscapesOnlyWithTheEscapeOption) {
    uint16_t saved = g_backslash_escapes;
    g_backslash_escapes = 1;
    // The argument is four characters, a backslash among them; with the option on, the backslash
    // and t are printed as one tab, and with it off all four come out as they are.
    EXPECT_EQ(printed({"debug", "print", "a\\tb"}), "a\tb\n");
    g_backslash_escapes = 0;
    EXPECT_EQ(printed({"debug", "print", "a\\tb"}), "a\\tb\n");
    g_backslash_escapes = saved;
    std::string long_text(20000, 'x');
    EXPECT_EQ(printed({"debug", "print", long_text}), long_text + "\n");  // never cut
}

TEST_F(DebugCommands, TypeClassifiesTextsTheScriptPassWouldRewrite) {
    struct Case {
        std::vector<std::string> words;
        const char* answer;
    } cases[] = {
        {{"type", "0x1F"}, "hexint"}, {{"type", "0b101"}, "binary"}, {{"type", "0o17"}, "octal"},
        {{"type", "1e5"}, "sci"},     {{"type", "0x1F", "-var"}, "undefined"},
    };
    // The words go through run and not through eval, so type receives 0x1F as written. With -var
    // the same word is taken as a variable's name, and no such variable exists.
    for (auto& c : cases) {
        EXPECT_EQ(run(c.words), MOXEL_OK);
        EXPECT_EQ(result(), c.answer) << c.words[1];
    }
}

TEST_F(DebugCommands, CommandsWithoutAResultLeaveNoStaleOne) {
    ASSERT_EQ(eval("set a 1; set b 2"), MOXEL_OK);
    // swap needs both variables to exist, and watch trace uses a, which is why they are set first.
    std::vector<std::vector<std::string>> calls = {
        {"trace", "list"}, {"watch", "list"}, {"watch", "trace", "a"}, {"checkheap"},
        {"walk"},          {"swap", "a", "b"}, {"debug", "print", "x"},
    };
    for (auto& words : calls) {
        // Plants a result before every call, so an empty one afterwards proves that the command
        // cleared it.
        moxelSetResult(&interp, "stale", 0);
        capture::pipe_stream out;
        EXPECT_EQ(run(words), MOXEL_OK) << words[0];
        EXPECT_EQ(result(), "") << words[0];
    }
    // dummy hands on the code of the latest bracketed substitution.
    interp.last_code = 3;
    capture::pipe_stream out;
    EXPECT_EQ(run({"dummy"}), 3);
    EXPECT_EQ(result(), "1");
}

}  // namespace
