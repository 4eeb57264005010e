// Hooks of the console record for tests.
#pragma once

#include <cstddef>

namespace hubrix {

// Standard input for OpenConsole, ReadLn, InKey and Pause: fd instead of 0 (-1 restores 0).
void console_attach_input(int fd);
// Back to the state at load: closed, nothing stored.
void console_reset();
// length bytes to the open console (zero bytes included); false when none is open.
bool console_write(const char* data, size_t length);
// Whether the console's standard input is a terminal, where a wait for a key can end.
bool console_input_is_terminal();

}  // namespace hubrix
