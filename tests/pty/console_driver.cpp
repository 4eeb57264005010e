// Writes what the pty check looks for: colours, cursor placement, line ends, CP437 bytes, keys and
// the interrupt.
#include <cstdio>
#include <cstring>

#include "lib/console.h"
#include "platform/keys.h"

// Runs console calls in a fixed order, so that a check reading the terminal can compare the
// output. The first argument picks output or key input, with output as the default, and an unknown
// mode returns 2. A key code of 0 or 224 is a prefix, so its second half is read at once.
static void show_key(int key) {
    if (key == 0 || key == 224)
        ConsolePrintf("key %d %d\r\n", key, keys_read());
    else
        ConsolePrintf("key %d\r\n", key);
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "output";
    if (strcmp(mode, "output") == 0) {
        SetTextAttribute(0x0C);
        ConsolePrintf("red");
        ClearConsoleAttributes();
        GotoXY(5, 3);
        HideConsoleCursor();
        ShowConsoleCursor();
        ConsolePrintf("a\r\nb\r\n");
        SafeWriteFile("\xB0\xB1\xB2\r\n");
        return 0;
    }
    if (strcmp(mode, "keys") == 0) {
        SetCtrlBreakHandler(nullptr);
        show_key(WaitKey("Press a key...", 1));
        show_key(WaitKey("Again...", 1));
        show_key(WaitKey("Last...", 1));
        return 0;
    }
    return 2;
}
