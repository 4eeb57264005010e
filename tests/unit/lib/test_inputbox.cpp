// The input box: its geometry, the key handling of its controls, and the box on a terminal and
// without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lib/inputbox.h"
#include "platform/keys.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/terminal_keys.h"

namespace {

// Checks the input box at three levels, from pure calculation up to the blocking call. Layout
// cases compare computed rectangles with fixed numbers, and key cases drive an inputbox_state
// directly through reset, keys or messages, and discard, so they need no screen. The terminal
// cases call InputBox itself while keys arrive on a pseudo-terminal, then look at both the answer
// and the drawn text. Throughout, a null result means cancelled or nothing given, which is
// different from an empty string.
TEST(InputBoxLayout, SizesAndPlaces) {
    struct layout_case {
        // Each axis is resolved separately. A negative x or y asks for centring, a width or height
        // below 2 asks for the default, and from 2 upwards the given size is used but raised to at
        // least 250 by 120.
        int x, y, width, height;  // given
        int want_x, want_y, want_width, want_height;
    };
    // Desktop 1920 x 1080.
    const layout_case cases[] = {
        {-1, -1, -1, -1, 672, 475, 576, 130},  // 30 percent wide, centred
        {-1, -1, 1, 1, 672, 475, 576, 130},
        {-1, -1, 0, 0, 672, 475, 576, 130},
        {-1, -1, 2, 2, 835, 480, 250, 120},    // the smallest sizes
        {-1, -1, 100, 119, 835, 480, 250, 120},
        {-1, -1, 249, 120, 835, 480, 250, 120},
        {-1, -1, 250, 121, 835, 480, 250, 121},
        {-1, -1, 301, 200, 810, 440, 301, 200},  // odd width: integer halves
        {0, 0, -1, -1, 0, 0, 576, 130},          // a given place stands
        {30, -5, 400, 300, 30, 390, 400, 300},
    };
    // Centring halves desktop and box separately: width 301 gives 1920/2 - 301/2 = 960 - 150 =
    // 810, where halving the difference of 1619 would give 809.
    for (const layout_case& c : cases) {
        inputbox_geometry g;
        inputbox_layout(1920, 1080, c.x, c.y, c.width, c.height, &g);
        std::string shown = std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                            std::to_string(c.height);
        EXPECT_EQ(c.want_x, g.x) << shown;
        EXPECT_EQ(c.want_y, g.y) << shown;
        EXPECT_EQ(c.want_width, g.width) << shown;
        EXPECT_EQ(c.want_height, g.height) << shown;
        EXPECT_EQ(g.width - 10, g.prompt_width) << shown;
        EXPECT_EQ(g.width - 20, g.edit_width) << shown;
        EXPECT_EQ(29, g.edit_y) << shown;
        // The buttons are placed from the middle of the box. At the smallest width of 250, OK
        // spans 20 to 95 and Cancel 150 to 225, so both still fit.
        EXPECT_EQ(g.width / 2 - 105, g.ok_x) << shown;
        EXPECT_EQ(g.width / 2 + 25, g.cancel_x) << shown;
        EXPECT_EQ(g.height - 60, g.button_y) << shown;
        EXPECT_EQ(75, g.button_width) << shown;
    }
    // The default width is 640 * 30 / 100 = 192, and x is 320 - 96 = 224. The minimum applies to a
    // requested width only.
    inputbox_geometry small;
    inputbox_layout(640, 400, -1, -1, -1, -1, &small);
    EXPECT_EQ(192, small.width);  // 30 percent is not raised to 250
    EXPECT_EQ(224, small.x);
}

// One key as the two numbers inputbox_key takes. An ordinary character is in code with second 0;
// for a code of 0 or 224 the key is told by second.
struct typed_key {
    int code;
    int second;
};
const typed_key kTab = {9, 0}, kEnter = {13, 0}, kEsc = {27, 0}, kSpace = {32, 0}, kAltO = {0, 24},
                kAltC = {0, 46}, kAltEnter = {0, 28}, kShiftTab = {0, 15}, kLeft = {224, 75}, kBack = {8, 0},
                kAltX = {0, 45};

TEST(InputBoxKeys, ControlsAnswerAsTheirTable) {
    // Static because a row below keeps only the c_str() pointer, which must stay valid while the
    // table is used.
    static const std::string long_text(300, 'q');
    struct box_case {
        const char* name;
        const char* start;
        std::vector<typed_key> keys;
        bool open;
        const char* result;  // NULL: none
        // The control that holds the focus after the last key. Alt keys act without moving it, so
        // Alt+O on Cancel accepts the text and still leaves INPUTBOX_CANCEL here.
        int focus;
    };
    // Enter in an empty field gives null, while pressing OK with Space gives "". The editing row
    // starts with the cursor at the end: Back makes "ab", Left steps before b, X gives "aXb" and
    // the space "aX b".
    const std::vector<box_case> cases = {
        {"Enter with text", "abc", {kEnter}, false, "abc", INPUTBOX_EDIT},
        {"Enter with an empty text leaves none", "", {kEnter}, false, nullptr, INPUTBOX_EDIT},
        {"a click on OK leaves the empty text", "", {kTab, kSpace}, false, "", INPUTBOX_OK},
        {"Esc", "abc", {kEsc}, false, nullptr, INPUTBOX_EDIT},
        {"Alt+O is OK", "x", {kAltO}, false, "x", INPUTBOX_EDIT},
        {"the letter o goes into the field", "x", {{'o', 0}}, true, nullptr, INPUTBOX_EDIT},
        {"Alt+C is Cancel", "x", {kAltC}, false, nullptr, INPUTBOX_EDIT},
        {"Alt+Enter acts as Enter", "x", {kAltEnter}, false, "x", INPUTBOX_EDIT},
        {"another Alt key does nothing", "x", {kAltX}, true, nullptr, INPUTBOX_EDIT},
        {"Tab reaches OK", "", {kTab}, true, nullptr, INPUTBOX_OK},
        {"then Cancel", "", {kTab, kTab}, true, nullptr, INPUTBOX_CANCEL},
        {"then the field again", "", {kTab, kTab, kTab}, true, nullptr, INPUTBOX_EDIT},
        {"Shift+Tab moves as Tab", "", {kShiftTab}, true, nullptr, INPUTBOX_OK},
        {"Enter on OK", "t", {kTab, kEnter}, false, "t", INPUTBOX_OK},
        {"Esc on OK", "t", {kTab, kEsc}, false, nullptr, INPUTBOX_OK},
        {"Alt+C on OK", "t", {kTab, kAltC}, false, nullptr, INPUTBOX_OK},
        {"Enter on Cancel", "t", {kTab, kTab, kEnter}, false, nullptr, INPUTBOX_CANCEL},
        {"Alt+O on Cancel", "t", {kTab, kTab, kAltO}, false, "t", INPUTBOX_CANCEL},
        {"Space on Cancel", "t", {kTab, kTab, kSpace}, false, nullptr, INPUTBOX_CANCEL},
        {"typing on a button leaves the field", "t", {kTab, {'z', 0}, kEnter}, false, "t", INPUTBOX_OK},
        {"editing", "abc", {kBack, kLeft, {'X', 0}, {' ', 0}, kEnter}, false, "aX b", INPUTBOX_EDIT},
        {"the field takes 255 characters", long_text.c_str(), {kEnter}, false, nullptr, INPUTBOX_EDIT},
    };
    for (const box_case& c : cases) {
        inputbox_state box;
        inputbox_reset(&box, c.start, false);
        for (const typed_key& k : c.keys) inputbox_key(&box, k.code, k.second);
        EXPECT_EQ(c.open, box.open) << c.name;
        EXPECT_EQ(c.focus, box.focus) << c.name;
        // This row is picked out by its name, and its null result is not used. Renaming it in the
        // table alone would send it to the null check below, which would fail.
        if (std::string(c.name) == "the field takes 255 characters") {
            ASSERT_NE(nullptr, box.result);
            EXPECT_EQ(std::string(255, 'q'), box.result);
        } else if (c.result == nullptr) {
            EXPECT_EQ(nullptr, box.result) << c.name;
        } else {
            // Stops the test on null, since the content comparison that follows needs a real
            // string.
            ASSERT_NE(nullptr, box.result) << c.name;
            EXPECT_STREQ(c.result, box.result) << c.name;
        }
        inputbox_discard(&box);
    }
}

// The return value tells whether a private message was handled as a command: 'x' gives 0 and
// leaves the box open, the OK code gives 1 and closes it. Close and Cancel commands give 0 and
// leave no result.
TEST(InputBoxKeys, WindowProcedureCommands) {
    inputbox_state box;
    inputbox_reset(&box, "v", false);
    EXPECT_EQ(0, InputBoxWndProc(&box, INPUTBOX_WM_PRIVATE, 'x'));
    EXPECT_TRUE(box.open);
    EXPECT_EQ(1, InputBoxWndProc(&box, INPUTBOX_WM_PRIVATE, INPUTBOX_CODE_OK));
    EXPECT_FALSE(box.open);
    ASSERT_NE(nullptr, box.result);
    EXPECT_STREQ("v", box.result);
    inputbox_discard(&box);
    inputbox_reset(&box, "v", false);
    EXPECT_EQ(0, InputBoxWndProc(&box, INPUTBOX_WM_CLOSE, 0));
    EXPECT_FALSE(box.open);
    EXPECT_EQ(nullptr, box.result);
    inputbox_reset(&box, "w", false);
    EXPECT_EQ(0, InputBoxWndProc(&box, INPUTBOX_WM_COMMAND, INPUTBOX_CANCEL));
    EXPECT_EQ(nullptr, box.result);
}

// The box on a pseudo-terminal, 100 columns wide; keys typed after it started.
class InputBoxOnTerminal : public moxel_test::TerminalKeysTest {
protected:
    std::string ask(std::vector<std::string> keys, const char* prompt, const char* start, int width, int password,
                    std::string* seen) {
        // Must come before InputBox, which blocks until a key closes the box; the keys have to
        // arrive while it waits.
        type_later(std::move(keys));
        char* text = InputBox(nullptr, prompt, start, "Box title", -1, -1, width, -1, -1, -1, password);
        wait_typed();
        *seen = t.text();
        // Copied before the free below, because the caller owns the text InputBox returns.
        std::string answer = text ? text : "<none>";
        free(text);
        return answer;
    }
};

TEST_F(InputBoxOnTerminal, AnsweredCancelledAndMasked) {
    std::string seen;
    // The typed "!" lands after "guest", as the cursor starts at the end of the given text. In the
    // field check below, 220 / 8 is cut to 27 columns: 6 characters and 21 spaces.
    EXPECT_EQ("guest!", ask({"!\r"}, "Your name:", "guest", -1, 0, &seen));
    EXPECT_NE(std::string::npos, seen.find("Box title")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Your name:")) << seen;
    // 100 columns are 800 pixels: the box is 240 wide, its field 220 pixels, 27 columns.
    EXPECT_NE(std::string::npos, seen.find("[guest!" + std::string(21, ' ') + "]")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Ok")) << seen;
    EXPECT_NE(std::string::npos, seen.find("Cancel")) << seen;

    // Esc is a string of its own here, because an escape directly followed by a letter is read as
    // Alt plus that letter, as in the Alt+O case below.
    EXPECT_EQ("<none>", ask({"abc", "\x1b"}, "p", "", -1, 0, &seen));
    EXPECT_EQ("<none>", ask({"\t\t\r"}, "p", "kept", -1, 0, &seen));
    EXPECT_EQ("", ask({"\t "}, "p", "", -1, 0, &seen));
    // The letter after \x1b must not be a hex digit, or the compiler takes it into the escape.
    // Alt+C would need a split literal such as "\x1b" "c".
    EXPECT_EQ("ok", ask({"ok", "\x1bo"}, "p", "", -1, 0, &seen));  // Alt+O

    EXPECT_EQ("pw", ask({"pw\r"}, "Password:", "", 250, 1, &seen));
    // The prompt "Password:" does not contain "pw", so finding it would mean the typed text was
    // shown. The mask draws one star for each character: 2 stars and 26 spaces fill the 28
    // columns.
    EXPECT_EQ(std::string::npos, seen.find("pw")) << seen;
    // -w 250: a field of 230 pixels, 28 columns.
    EXPECT_NE(std::string::npos, seen.find("[**" + std::string(26, ' ') + "]")) << seen;
}

TEST(InputBoxWithoutTerminal, CancelledAndSaidOnStandardError) {
    // The waiting input ends in Enter, so a box that read it would be answered and return text
    // instead of null.
    capture::key_input in("typed\r");
    capture::pipe_stream err(TERM_STDERR);
    EXPECT_EQ(nullptr, InputBox(nullptr, "Prompt", "d", "Title", -1, -1, -1, -1, -1, -1, 0));
    EXPECT_EQ("input box \"Title\": no terminal to answer on; cancelled\n", err.text());
    // Reading the first letter afterwards shows that the whole input is still there for the
    // program's next read.
    EXPECT_EQ('t', keys_read()) << "the box took no input";
}

}  // namespace
