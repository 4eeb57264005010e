// The file dialogs: the filter list they hand the dialog, their titles and captions, and their
// answers on a terminal and without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lib/filedlg.h"
#include "platform/keys.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/scratch_dir.h"
#include "tests/unit/terminal_keys.h"

namespace {

// The list with its NULs shown as "|" (the two NULs that always follow it left out).
std::string shown_filter(const char* filter) {
    // The buffer starts full of 'X', so the zeros checked at out[n] and out[n + 1] must have been
    // written by the builder. The returned length n leaves both of them out.
    char out[FILEDLG_BUFFER + 2];
    memset(out, 'X', sizeof out);
    size_t n = build_dialog_filter(filter, out);
    EXPECT_EQ(0, out[n]);
    EXPECT_EQ(0, out[n + 1]);
    // Built from a length, because the list holds NULs that would end a plain C string at its
    // first caption.
    std::string text(out, n);
    for (char& c : text)
        if (c == 0) c = '|';
    return text;
}

// A comma list gives each pattern twice, as caption and as pattern, and drops empty pieces. A
// filter with bars is taken as ready caption and pattern pairs, with or without the closing bar.
TEST(DialogFilter, ListsForEveryFormOfFilter) {
    struct filter_case {
        const char* filter;
        std::string list;
    };
    const std::string all = "All Files (*.*)|*.*||";
    const filter_case cases[] = {
        {nullptr, all},
        {"", all},
        {"*.txt,*.log", "*.txt|*.txt|*.log|*.log|" + all},
        {"Text|*.txt", "Text|*.txt|" + all},
        {"Text|*.txt|", "Text|*.txt|" + all},
        {"Pictures|*.bmp;*.png|Text|*.txt|", "Pictures|*.bmp;*.png|Text|*.txt|" + all},
        {",,*.c,,", "*.c|*.c|" + all},
        {",,,", all},
        {"*.*", "*.*|*.*|" + all},
    };
    for (const filter_case& c : cases) EXPECT_EQ(c.list, shown_filter(c.filter)) << (c.filter ? c.filter : "NULL");
    // From 239 characters on no "All Files" entry is added; the whole stays within 260.
    std::string long_pair = "D|" + std::string(236, 'p') + "|";  // 239 characters
    // The "All Files" entry takes 21 characters with its NULs, so the 238 characters of the
    // shorter pair grow to 259, while 239 characters stay as they are.
    EXPECT_EQ(long_pair, shown_filter(long_pair.c_str()));
    std::string shorter = "D|" + std::string(235, 'p') + "|";
    EXPECT_EQ(shorter + all, shown_filter(shorter.c_str()));
    std::string split = std::string(200, 'a') + "," + std::string(50, 'b');
    std::string got = shown_filter(split.c_str());
    // Listed in full, the two patterns would need 2 * 201 + 2 * 51 = 504 characters, so a length
    // of 260 shows the list cut at its limit.
    EXPECT_EQ(260u, got.size());
}

TEST(FileDialogsWithoutTerminal, CancelAnswersSaidOnStandardError) {
    // A name is waiting on the input, yet no dialog takes it: without a terminal the answer
    // depends only on the arguments.
    capture::key_input in("name\r");
    capture::pipe_stream err(TERM_STDERR);
    EXPECT_EQ(nullptr, GetOpenFile(nullptr, "*.txt", nullptr, nullptr, 0));
    EXPECT_EQ("open file dialog \"Open File\": no terminal to answer on; cancelled\n", err.text());
    // A save dialog falls back to its default name, returned in a block the caller frees. An empty
    // default name, as in the next save call, counts as none and gives NULL.
    char* saved = GetSaveFile(nullptr, nullptr, "Keep", "/", "out.txt", 0);
    ASSERT_NE(nullptr, saved);
    EXPECT_STREQ("out.txt", saved);
    free(saved);
    EXPECT_EQ("save file dialog \"Keep\": no terminal to answer on; answered with the default name 'out.txt'\n",
              err.text());
    EXPECT_EQ(nullptr, GetSaveFile(nullptr, nullptr, "", "/", "", 0));
    // The empty title was replaced by the standard one. Each text() call is expected to return
    // only what was written since the one before.
    EXPECT_EQ("save file dialog \"Save File\": no terminal to answer on; cancelled\n", err.text());
    EXPECT_EQ(nullptr, BrowseForFolder(nullptr, 0, "/", nullptr));
    EXPECT_EQ("folder dialog \"Select a folder\": no terminal to answer on; cancelled\n", err.text());
}

class FileDialogsOnTerminal : public moxel_test::TerminalKeysTest {
protected:
    std::string seen;

    // The dialog runs while this method's argument is evaluated, so its keys must be queued with
    // type_later beforehand. The screen text is kept in seen for the checks that follow, and the
    // returned block is freed here.
    std::string answer(char* text) {
        wait_typed();
        seen = t.text();
        std::string out = text ? text : "<none>";
        free(text);
        return out;
    }
};

TEST_F(FileDialogsOnTerminal, OpenSaveAndFolder) {
    moxel_test::ScratchDir dir("moxel-filedlg-lib");
    type_later({"a.txt\r"});
    // The typed name is relative and comes back joined to the start folder.
    EXPECT_EQ(dir.file("a.txt"), answer(GetOpenFile(nullptr, "*.txt,*.log", nullptr, dir.c_str(), 0)));
    EXPECT_NE(std::string::npos, seen.find("Open File")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Types: *.txt | *.log | All Files (*.*)")) << seen;

    type_later({"\x1b"});
    EXPECT_EQ("<none>", answer(GetOpenFile(nullptr, nullptr, "Mine", dir.c_str(), 0)));
    EXPECT_NE(std::string::npos, seen.find("Mine")) << seen;

    // Cancelled, the save dialog answers its default name, which it never showed.
    type_later({"\x1b"});
    EXPECT_EQ("out.txt", answer(GetSaveFile(nullptr, nullptr, nullptr, dir.c_str(), "out.txt", 0)));
    EXPECT_NE(std::string::npos, seen.find("Save File")) << seen;
    EXPECT_EQ(std::string::npos, seen.find("out.txt")) << seen;
    type_later({"\x1b"});
    // With no default name to fall back on, Esc gives NULL here too.
    EXPECT_EQ("<none>", answer(GetSaveFile(nullptr, nullptr, nullptr, dir.c_str(), nullptr, 0)));
    type_later({"b.txt\r"});
    EXPECT_EQ(dir.file("b.txt"), answer(GetSaveFile(nullptr, nullptr, nullptr, dir.c_str(), "out.txt", 0)));

    // Enter alone accepts the start folder.
    type_later({"\r"});
    EXPECT_EQ(dir.path(), answer(BrowseForFolder(nullptr, 0, dir.c_str(), nullptr)));
    EXPECT_NE(std::string::npos, seen.find("Browse To Select a Folder")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Select a folder")) << seen;

    // Without a start folder: no selection preset and the system's caption.
    type_later({dir.path() + "\r"});
    EXPECT_EQ(dir.path(), answer(BrowseForFolder(nullptr, 0, nullptr, "Where to")));
    EXPECT_NE(std::string::npos, seen.find("Browse For Folder")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Where to")) << seen;
}

}  // namespace
