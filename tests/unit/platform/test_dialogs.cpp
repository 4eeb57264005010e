// The terminal dialogs: the edit field, the message box's buttons and answers, paths and their
// completion, and the dialogs answered on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/keys.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/scratch_dir.h"
#include "tests/unit/terminal_keys.h"

namespace {

// One key press as the two numbers dlg_field_key takes. Plain bytes travel in code with second 0;
// the extended keys below put 224 in code and tell themselves apart by second.
struct key {
    int code;
    int second;
};
const key kLeft = {224, 75}, kRight = {224, 77}, kHome = {224, 71}, kEnd = {224, 79}, kDelete = {224, 83},
          kBack = {8, 0};

// Makes one key per byte, not per character, so an accented letter becomes two presses. The loop
// variable is unsigned because a signed char would turn the byte 0xC3 into -61 instead of 195.
std::vector<key> typed(const std::string& text) {
    std::vector<key> keys;
    for (unsigned char c : text) keys.push_back({c, 0});
    return keys;
}

// Each row starts a fresh field, sends its keys one by one, and compares the text, the caret and
// the number of refusals. The caret starts at the end of the start text.
TEST(DialogField, EditingKeys) {
    struct field_case {
        const char* name;
        const char* start;
        // Counted in bytes, not characters: with limit 3 the four bytes of "ab\xc3\xa9" are cut to
        // "ab", since a third byte would be half a letter.
        int limit;
        std::vector<key> keys;
        const char* text;
        int caret;
        int refused;  // keys answered DLG_KEY_REFUSED
    };
    // In the second row Left takes the caret from 3 to 2, X goes in between b and c, and the caret
    // ends at 3. In the row with limit 2, "a" leaves one byte free, so both bytes of the accented
    // letter are refused and the b after them still fits. The literal is split before that b
    // because b is a hex digit and would otherwise join the escape \xa9.
    std::vector<field_case> cases = {
        {"typing", "", 10, typed("abc"), "abc", 3, 0},
        {"insert before the caret", "abc", 10, {kLeft, {'X', 0}}, "abXc", 3, 0},
        {"home and delete", "abc", 10, {kHome, kDelete}, "bc", 0, 0},
        {"end after home", "abc", 10, {kHome, kEnd, {'d', 0}}, "abcd", 4, 0},
        {"backspace at the start", "ab", 10, {kHome, kBack}, "ab", 0, 1},
        {"delete at the end", "ab", 10, {kDelete, kRight}, "ab", 2, 2},
        {"full field", "", 3, typed("abcd"), "abc", 3, 1},
        {"backspace removes a whole character", "a\xc3\xa9", 10, {kBack}, "a", 1, 0},
        {"left steps over a whole character", "\xc3\xa9", 10, {kLeft, {'x', 0}}, "x\xc3\xa9", 1, 0},
        {"a character that does not fit is dropped whole", "a", 2, typed("\xc3\xa9" "b"), "ab", 2, 2},
        {"control keys are no text", "", 10, {{1, 0}, {27, 0}, {'z', 0}}, "z", 1, 0},
        {"the start text is cut at the limit", "abcdef", 4, {}, "abcd", 4, 0},
        {"never half a character from the start text", "ab\xc3\xa9", 3, {}, "ab", 2, 0},
    };
    for (const field_case& c : cases) {
        dlg_field f;
        dlg_field_init(&f, c.start, c.limit, false);
        int refused = 0;
        for (const key& k : c.keys)
            if (dlg_field_key(&f, k.code, k.second) == DLG_KEY_REFUSED) ++refused;
        EXPECT_STREQ(c.text, f.text) << c.name;
        EXPECT_EQ(c.caret, f.caret) << c.name;
        EXPECT_EQ(c.refused, refused) << c.name;
        // The stored length has to stay in step with the terminator after every edit, and it
        // counts bytes.
        EXPECT_EQ(static_cast<int>(strlen(f.text)), f.length) << c.name;
    }
    // Ignored differs from refused: the field has no use for these keys, so a dialog can give them
    // a meaning of its own, such as Enter to answer.
    dlg_field f;
    dlg_field_init(&f, "", 10, false);
    EXPECT_EQ(DLG_KEY_IGNORED, dlg_field_key(&f, 224, 72));  // Up is no editing key
    EXPECT_EQ(DLG_KEY_IGNORED, dlg_field_key(&f, 13, 0));
}

// The value returned by dlg_field_draw is the caret's column within the drawn width, and the
// output is padded to that width with blanks.
TEST(DialogField, DrawingScrollsToTheCaretAndMasks) {
    capture::pipe_stream out;
    term_stream* s = term_stream_get(TERM_STDOUT);
    dlg_field f;
    dlg_field_init(&f, "abcdefghij", 20, false);
    // A caret after the last letter needs a cell of its own, so five cells show the last four
    // letters and a blank, with the caret in column 4.
    EXPECT_EQ(4, dlg_field_draw(s, &f, 5));
    EXPECT_EQ("ghij ", out.text());
    // With the caret back at the start the view scrolls back too, and all five cells can hold
    // letters.
    dlg_field_key(&f, 224, 71);  // Home
    EXPECT_EQ(0, dlg_field_draw(s, &f, 5));
    EXPECT_EQ("abcde", out.text());
    dlg_field masked;
    // Four bytes but three characters: the mask draws one star for each character, so neither the
    // stars nor the caret column may be counted in bytes.
    dlg_field_init(&masked, "p\xc3\xa9w", 20, true);
    EXPECT_EQ(3, dlg_field_draw(s, &masked, 6));
    EXPECT_EQ("***   ", out.text());
}

// The low four bits of the flags choose the button set, and steps of 0x100 choose the default
// button. The unattended answer is the Esc answer where the set has one, otherwise the default
// button: flags 1 give 2 (Cancel) although OK is the default, while 4 | 0x100 has no Esc answer
// and gives 7.
TEST(DialogMessageBox, ButtonsEscapeAndUnattendedAnswers) {
    struct box_case {
        uint32_t flags;
        std::vector<int> buttons;
        // 0 means that Esc answers nothing in this set.
        int escape;
        int unattended;
    };
    const box_case cases[] = {
        {0, {1}, 1, 1},
        {0x10040, {1}, 1, 1},
        {1, {1, 2}, 2, 2},
        {2, {3, 4, 5}, 0, 3},
        {2 | 0x100, {3, 4, 5}, 0, 4},
        {2 | 0x200, {3, 4, 5}, 0, 5},
        {2 | 0x300, {3, 4, 5}, 0, 3},  // past the last button: the first
        {3, {6, 7, 2}, 2, 2},
        {4, {6, 7}, 0, 6},
        {4 | 0x100 | 0x20, {6, 7}, 0, 7},
        {5, {4, 2}, 2, 2},
        {6, {2, 10, 11}, 2, 2},
        {7, {}, 0, 0},
        {15, {}, 0, 0},
    };
    for (const box_case& c : cases) {
        // Three slots are enough because the largest button set has three.
        int answers[3] = {0, 0, 0};
        int n = dlg_message_buttons(c.flags, answers);
        // Building the vector from n compares the count as well as the order; an unknown set such
        // as 7 must give n = 0 and so an empty vector.
        EXPECT_EQ(std::vector<int>(answers, answers + n), c.buttons) << c.flags;
        EXPECT_EQ(c.escape, dlg_message_escape(c.flags)) << c.flags;
        EXPECT_EQ(c.unattended, dlg_message_unattended(c.flags)) << c.flags;
    }
    EXPECT_STREQ("Try Again", dlg_button_caption(10));
    // An answer without a button gets an empty caption, not a null pointer.
    EXPECT_STREQ("", dlg_button_caption(8));
}

// Relative names are joined to the base, absolute ones replace it, and "." and ".." are folded
// away. A backslash counts as a separator, and a closing slash is dropped unless the path is the
// root itself.
TEST(DialogPaths, ResolveAgainstTheBase) {
    char out[300];
    EXPECT_TRUE(dlg_resolve_path("/a/b", "c.txt", out, sizeof out));
    EXPECT_STREQ("/a/b/c.txt", out);
    EXPECT_TRUE(dlg_resolve_path("/a/b", "../c", out, sizeof out));
    EXPECT_STREQ("/a/c", out);
    EXPECT_TRUE(dlg_resolve_path("/a/b", "/x/./y", out, sizeof out));
    EXPECT_STREQ("/x/y", out);
    EXPECT_TRUE(dlg_resolve_path("/a", "d\\e", out, sizeof out));
    EXPECT_STREQ("/a/d/e", out);
    EXPECT_TRUE(dlg_resolve_path("/a", "f/", out, sizeof out));
    EXPECT_STREQ("/a/f", out);
    EXPECT_TRUE(dlg_resolve_path("/a", "/", out, sizeof out));
    EXPECT_STREQ("/", out);
    // A path too long for the buffer fails and empties the output, so neither a shortened path nor
    // the "/" of the call before remains in it.
    EXPECT_FALSE(dlg_resolve_path("/a", std::string(400, 'n').c_str(), out, sizeof out));
    EXPECT_STREQ("", out);
}

// Without O_TRUNC an existing file keeps its contents; a new one is empty.
void touch(const std::string& path) { close(open(path.c_str(), O_CREAT | O_WRONLY, 0644)); }

// Completion extends the typed text as far as the matching names agree and lists those names,
// folders with a closing slash. The patterns sift files but not folders, which is why abc/ is
// offered under "*.txt".
TEST(DialogPaths, CompletionOfNamesAndFolders) {
    moxel_test::ScratchDir dir("moxel-complete");
    touch(dir.file("a.txt"));
    touch(dir.file("ab.log"));
    touch(dir.file(".hidden"));
    mkdir(dir.file("abc").c_str(), 0755);
    touch(dir.file("abc/inner.txt"));
    mkdir(dir.file("zeta").c_str(), 0755);
    struct completion_case {
        const char* typed;
        // Null means no sifting; several patterns are separated by semicolons and ignore case.
        const char* patterns;
        // False offers folders alone.
        bool files;
        const char* completed;
        std::vector<std::string> names;
    };
    // For "ab" the pattern "*.txt" leaves one match, so the text grows to "abc/"; without a
    // pattern ab.log and abc/ share no more than "ab" and nothing is added. Dot names appear when
    // a dot was typed, not for the empty text. In "abc/i" the completed text keeps its folder
    // while the list holds the bare name.
    const completion_case cases[] = {
        {"a", "*.txt", true, "a", {"a.txt", "abc/"}},
        {"ab", "*.txt", true, "abc/", {"abc/"}},
        {"ab", nullptr, true, "ab", {"ab.log", "abc/"}},
        {"ab", "*.TXT;*.log", true, "ab", {"ab.log", "abc/"}},
        {"a", nullptr, false, "abc/", {"abc/"}},
        {"z", nullptr, true, "zeta/", {"zeta/"}},
        {"abc/i", "*.*", true, "abc/inner.txt", {"inner.txt"}},
        {".", nullptr, true, ".hidden", {".hidden"}},
        {"", nullptr, true, "", {"a.txt", "ab.log", "abc/", "zeta/"}},
        {"q", nullptr, true, "q", {}},
        {"nowhere/x", nullptr, true, "nowhere/x", {}},
    };
    for (const completion_case& c : cases) {
        char completed[300];
        // Starts as null so that the free below is harmless even if no list was handed over.
        char** names = nullptr;
        int n = dlg_complete_path(dir.c_str(), c.typed, c.patterns, c.files, completed, sizeof completed, &names);
        std::vector<std::string> got;
        // The caller owns both the strings and the array that holds them, so each name is freed
        // first and the array after the loop.
        for (int i = 0; i < n; i++) {
            got.push_back(names[i]);
            free(names[i]);
        }
        free(names);
        EXPECT_STREQ(c.completed, completed) << c.typed;
        EXPECT_EQ(c.names, got) << c.typed;
    }
    // An absolute folder needs no base.
    char completed[300];
    std::string typed = dir.file("ze");
    // The list may be declined by passing null; the count and the completed text still come back.
    EXPECT_EQ(1, dlg_complete_path(nullptr, typed.c_str(), nullptr, true, completed, sizeof completed, nullptr));
    EXPECT_EQ(dir.file("zeta/"), completed);
}

// A dialog on a pseudo-terminal, its keys typed while it waits.
class TerminalDialog : public moxel_test::TerminalKeysTest {
protected:
    // Output of all rows run so far. A test can therefore run its whole table first and look for a
    // message afterwards, whichever row produced it.
    std::string seen;

    // Call this after every dialog, before the next type_later. The typing has to be over before
    // the output is collected, or one row's keys and text could run into the next.
    void finish() {
        wait_typed();
        seen += t.text();
    }
};

TEST_F(TerminalDialog, MessageBoxKeys) {
    struct answer_case {
        uint32_t flags;
        // Each string is typed as one piece, which matters for Esc: "\x1b" and "N" apart are two
        // keys, while "\x1b" "i" together is Alt+I.
        std::vector<std::string> keys;
        int answer;
    };
    const answer_case cases[] = {
        {3, {"\r"}, 6},                 // Enter: the default button
        {3, {"\t", "\r"}, 7},           // Tab to No
        {3 | 0x200, {" "}, 2},          // the third button as the default, Space presses it
        {3, {"\x1b[D", "\r"}, 2},       // Left from Yes wraps round to Cancel
        {4, {"\x1b", "N"}, 7},          // Esc does nothing without Cancel; a letter presses its button
        {0, {"\x1b"}, 1},               // Esc answers OK when OK is the only button
        {1, {"\x1b"}, 2},
        {6, {"t"}, 10},
        {2, {"\x1b" "i"}, 5},           // Alt and a letter too
        {5, {"\x1b[Z", "\r"}, 2},       // Shift+Tab back from Retry wraps round to Cancel
    };
    // The keys are arranged before the box opens because dlg_message_box returns only once it has
    // an answer, leaving this thread no chance to type.
    for (const answer_case& c : cases) {
        type_later(c.keys);
        int answer = dlg_message_box("Text of the box", "Title", c.flags);
        finish();
        EXPECT_EQ(c.answer, answer) << c.flags << " " << c.keys[0];
    }
    EXPECT_NE(std::string::npos, seen.find("Title")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Text of the box")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Try Again")) << seen;
    EXPECT_NE(std::string::npos, seen.find("\a")) << "Esc without Cancel rings the bell";
    // Flags 9 name no button set, so the call returns 0 at once; no keys are typed for it.
    EXPECT_EQ(0, dlg_message_box("x", "y", 9));
}

TEST_F(TerminalDialog, FileNames) {
    moxel_test::ScratchDir dir("moxel-filedlg");
    touch(dir.file("old.txt"));
    mkdir(dir.file("sub").c_str(), 0755);
    // Pairs of label and pattern, each closed by a zero. The literal's own terminator follows the
    // last \0 and forms the empty string that ends the list.
    const char filter[] = "Text\0*.txt\0All Files (*.*)\0*.*\0";
    struct file_case {
        const char* name;
        bool save;
        uint32_t flags;
        std::vector<std::string> keys;
        bool chosen;
        std::string path;
    };
    // A refused name leaves the dialog open, so those rows end with Esc to close it. After "sub\r"
    // the dialog has moved into that folder, and "f.txt" is taken relative to it. Answering n to
    // the replace question likewise returns to the name.
    const std::vector<file_case> cases = {
        {"a new name", false, 0, {"new.txt\r"}, true, dir.file("new.txt")},
        {"cancelled", false, 0, {"abc", "\x1b"}, false, ""},
        {"an empty name is no answer", false, 0, {"\r", "\x1b"}, false, ""},
        {"a missing file refused", false, DLG_OFN_FILEMUSTEXIST, {"none.txt\r", "\x1b"}, false, ""},
        {"an existing file taken", false, DLG_OFN_FILEMUSTEXIST, {"old.txt\r"}, true, dir.file("old.txt")},
        {"a missing folder refused", true, 0, {"nowhere/f.txt\r", "\x1b"}, false, ""},
        {"a folder opens", true, 0, {"sub\r", "f.txt\r"}, true, dir.file("sub/f.txt")},
        {"completion", false, 0, {"o\t", "\r"}, true, dir.file("old.txt")},
        {"replace refused", true, DLG_OFN_OVERWRITEPROMPT, {"old.txt\r", "n", "\x1b"}, false, ""},
        {"replace agreed", true, DLG_OFN_OVERWRITEPROMPT, {"old.txt\r", "y"}, true, dir.file("old.txt")},
        {"an absolute name", false, 0, {dir.file("sub") + "/x\r"}, true, dir.file("sub/x")},
    };
    for (const file_case& c : cases) {
        // Cleared for every row so that no name is carried over; 261 bytes hold 260 characters and
        // the terminator.
        char file[261] = "";
        dlg_file_request request = {filter, "Pick", dir.c_str(), c.flags, c.save, file, sizeof file};
        type_later(c.keys);
        bool chosen = dlg_get_file_name(&request);
        finish();
        EXPECT_EQ(c.chosen, chosen) << c.name;
        // The buffer is compared only after a choice; the table makes no promise about it after a
        // cancel.
        if (c.chosen) {
            EXPECT_EQ(c.path, file) << c.name;
        }
    }
    EXPECT_NE(std::string::npos, seen.find("Types: Text | All Files (*.*)")) << seen;
    EXPECT_NE(std::string::npos, seen.find("[*.txt] File: ")) << seen;
    EXPECT_NE(std::string::npos, seen.find("File not found.")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Path does not exist.")) << seen;
    EXPECT_NE(std::string::npos, seen.find("already exists.\nDo you want to replace it?")) << seen;
    // Comes from the row that opens the folder: the dialog shows the new folder before asking
    // again.
    EXPECT_NE(std::string::npos, seen.find("Folder: " + dir.file("sub"))) << seen;
}

TEST_F(TerminalDialog, FileTypesChangeWithUpAndDown) {
    // The labels equal the patterns here. Two types are enough to see wrapping: Down goes to
    // *.log, Down again wraps to *.txt, Up wraps to *.log and Up returns to *.txt.
    const char filter[] = "*.txt\0*.txt\0*.log\0*.log\0";
    char file[261] = "";
    dlg_file_request request = {filter, "Types", "/", 0, false, file, sizeof file};
    type_later({"\x1b[B", "\x1b[B", "\x1b[A", "\x1b[A", "\x1b"});
    EXPECT_FALSE(dlg_get_file_name(&request));
    finish();
    // The dialog opens with a *.txt prompt, so finding that text anywhere would prove nothing.
    // Searching from the first *.log prompt onwards finds one drawn after the type had changed.
    // The ASSERT stops the test when there is no such starting point.
    size_t log = seen.find("[*.log] File: ");
    ASSERT_NE(std::string::npos, log) << seen;
    EXPECT_NE(std::string::npos, seen.find("[*.txt] File: ", log)) << "Down wraps round";
}

TEST_F(TerminalDialog, Folders) {
    moxel_test::ScratchDir dir("moxel-folderdlg");
    mkdir(dir.file("inside").c_str(), 0755);
    touch(dir.file("file.txt"));
    struct folder_case {
        const char* name;
        const char* start;
        uint32_t flags;
        std::vector<std::string> keys;
        bool chosen;
        std::string path;
    };
    // The start folder is already in the edit field, so "/ins\t" is appended to it and completed
    // to the folder inside. The answer comes back without the closing slash that completion adds.
    const std::vector<folder_case> cases = {
        {"the preset folder", dir.c_str(), 0, {"\r"}, true, dir.path()},
        {"a folder below it", dir.c_str(), 0, {"/ins\t", "\r"}, true, dir.file("inside")},
        {"a file is no folder", dir.c_str(), 0, {"/file.txt\r", "\x1b"}, false, ""},
        {"a file with the files flag", dir.c_str(), DLG_BIF_BROWSEINCLUDEFILES, {"/file.txt\r"}, true,
         dir.file("file.txt")},
        {"cancelled", nullptr, 0, {"\x1b"}, false, ""},
    };
    for (const folder_case& c : cases) {
        char folder[261] = "";
        dlg_folder_request request = {"Caption", "Pick a folder", c.start, c.flags, folder, sizeof folder};
        type_later(c.keys);
        bool chosen = dlg_browse_folder(&request);
        finish();
        EXPECT_EQ(c.chosen, chosen) << c.name;
        if (c.chosen) {
            EXPECT_EQ(c.path, folder) << c.name;
        }
    }
    EXPECT_NE(std::string::npos, seen.find("The folder does not exist.")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Pick a folder")) << seen;
}

// Output goes to a terminal but the keys do not come from one. That must count as no terminal: the
// waiting "\r" would have answered the box with 1, yet the box gives 0 and the file dialog reports
// no choice.
TEST(DialogTerminal, NoneWithoutKeysFromATerminal) {
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    capture::key_input in("\r");
    EXPECT_EQ(nullptr, dlg_terminal());
    EXPECT_EQ(0, dlg_message_box("text", "title", 0));
    char file[261] = "";
    dlg_file_request request = {nullptr, "t", "/", 0, false, file, sizeof file};
    EXPECT_FALSE(dlg_get_file_name(&request));
    // The notice goes to standard error, and dlg_notice adds the line end itself, as the format
    // has none.
    capture::pipe_stream err(TERM_STDERR);
    dlg_notice("box \"%s\": %s", "T", "cancelled");
    EXPECT_EQ("box \"T\": cancelled\n", err.text());
}

}  // namespace
