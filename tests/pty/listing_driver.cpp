// Runs the pager or the line editor for the pty check of test_listing.py.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/fgetstrw.h"
#include "lib/listing.h"
#include "platform/terminal.h"

// Puts the pager or the line editor on a real terminal and prints its answer as text for the check
// to read. A missing or unknown mode, or too few arguments, returns 2.
int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    EnsureConsole(0);
    if (strcmp(mode, "pager") == 0 && argc > 2) {
        int count = atoi(argv[2]);
        std::vector<std::string> texts;
        for (int i = 1; i <= count; ++i) texts.push_back("line " + std::to_string(i));
        // Pointers are taken only once texts is full, because a growing vector moves its strings
        // and would leave them dangling.
        std::vector<char*> lines;
        for (auto& t : texts) lines.push_back(t.data());
        int answer = page_lines(lines.data(), count, 64, 0, 0, 0, 1, 0, nullptr, 0);
        ConsolePrintf("answer %d\r\n", answer);
    } else if (strcmp(mode, "readline") == 0 && argc > 3) {
        char buffer[256];
        // Start text is cut to 255 characters plus the terminator.
        snprintf(buffer, sizeof buffer, "%s", argc > 4 ? argv[4] : "");
        int maximum = atoi(argv[2]);
        int key = console_read_line(buffer, maximum, argv[3][0] == '1', '*');
        ConsolePrintf("\r\nkey %d text '%s'\r\n", key, buffer);
    } else {
        return 2;
    }
    term_flush_all();
    return 0;
}
