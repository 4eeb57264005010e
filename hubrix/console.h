// Hooks of the console record for tests.
#pragma once

namespace hubrix {

// Standard input for OpenConsole, ReadLn, InKey and Pause: fd instead of 0 (-1 restores 0).
void console_attach_input(int fd);
// Back to the state at load: closed, nothing stored.
void console_reset();

}  // namespace hubrix
