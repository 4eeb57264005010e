// hanoi: the Towers of Hanoi for up to 25 rings, solved with the binary-counter method while the
// three poles are shown on the console.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "lib/console.h"
#include "lib/fgetstrw.h"
#include "lib/numbers.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace {

constexpr int64_t MAX_RINGS = 25;
// The pole block is drawn from this row; nothing changes it.
const int display_row = 1;

// The millisecond counter of the multimedia timer: it wraps at 32 bits.
uint32_t time_get_time() { return static_cast<uint32_t>(clock_system_ms()); }

[[noreturn]] void out_of_memory() {
    term_flush_all();
    fatal_exit("FATAL: out of memory in hanoi\r\n", MOXEL_FATAL_EXIT);
}

// The labels of a pole from the top down, one blank apart; NULL for an empty pole.
char* stack_to_string(const Stack& pole) {
    char* text = nullptr;
    for (int32_t i = pole.count() - 1; i >= 0; --i) {
        const char* label = pole.getstr(i);
        if (label && *label) append_dynamic(&text, label, 0);
        if (i > 0) append_char_dynamic(&text, ' ');
    }
    return text;
}

void show_pole(const char* format, int colour, const Stack& pole) {
    SetTextAttribute(static_cast<uint16_t>(colour));
    char* text = stack_to_string(pole);
    ConsolePrintf(format, static_cast<long>(pole.count()), text ? text : "");
    free(text);
}

void show_poles(const Stack& a, const Stack& b, const Stack& c, int64_t n, uint32_t moves) {
    GotoXY(1, display_row);
    SetTextAttribute(14);
    ConsolePrintf("Towers of Hanoi (%li) - Pole Status (%lu moves)\n\n", static_cast<long>(n),
                  static_cast<unsigned long>(moves));
    show_pole("Pole A(%2li) %-67s\r\n", 12, a);
    show_pole("Pole B(%2li) %-67s\r\n", 10, b);
    show_pole("Pole C(%2li) %-67s\r\n", 15, c);
    ClearConsoleAttributes();
}

[[noreturn]] void finish(int code) {
    term_flush_all();
    exit(code);
}

}  // namespace

int main() {
    EnsureConsole(0);
    ClearConsole(' ', -1);
    SetTextAttribute(0x1F);
    ConsolePrintf(" Towers of Hanoi ");
    SetTextAttribute(7);
    ConsolePrintf("\n\nHow many rings (2..25)? ");
    term_flush_all();

    char line[11] = "";
    fgetstr(stdin, line, 10, 2, 0);
    if (!line[0]) finish(0);

    // At most ten characters: the number always fits, and past the range it is clamped.
    int64_t n = atoi64(line);
    if (n >= MAX_RINGS) n = MAX_RINGS;
    if (n < 1) {
        ConsolePrintf("Value too low");
        finish(1);
    }

    Stack a, b, c;
    if (!a.init(static_cast<int32_t>(n), 1) || !b.init(static_cast<int32_t>(n), 1) ||
        !c.init(static_cast<int32_t>(n), 1))
        out_of_memory();
    Stack* poles[3] = {&a, &b, &c};
    for (int64_t i = 1; i <= n; ++i) {
        char label[24];
        snprintf(label, sizeof label, "%li", static_cast<long>(i));
        if (a.pushstr(label) < 0) out_of_memory();
    }

    show_poles(a, b, c, n, 0);
    uint32_t moves = 0;
    uint32_t start = time_get_time();
    const uint32_t last = (static_cast<uint32_t>(1) << n) - 1;
    for (uint32_t j = 1; j <= last; ++j) {
        Stack& from = *poles[(j & (j - 1)) % 3];
        Stack& to = *poles[((j | (j - 1)) + 1) % 3];
        char* ring = from.popstr();
        // The rule never takes from an empty pole; were it to, no ring would be lost or made up.
        if (ring) {
            if (to.pushstr(ring) < 0) out_of_memory();
            free(ring);
        }
        if (j % 5000 == 0) show_poles(a, b, c, n, moves);
        ++moves;
    }
    uint32_t end = time_get_time();
    show_poles(a, b, c, n, moves);
    ConsolePrintf("\nTook %li ms and %lu move(s)\n\n", static_cast<long>(static_cast<int32_t>(end - start)),
                  static_cast<unsigned long>(moves));
    ConsolePrintf("\nDone\n");
    c.free();
    b.free();
    a.free();
    finish(0);
}
