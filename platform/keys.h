// Key input: termios non-canonical input without echo on a terminal; bytes of standard input
// otherwise. At end of input a key read answers Esc (27) at once.
//
// Keys that a terminal sends as escape sequences (arrows, Home, F1 ...) come back the way the
// Windows run-time gives them: a prefix (224, or 0 for F1-F4) and then the key's scan code on the
// next read.
#pragma once

enum { KEY_ESC = 27 };

// Reads standard input from another descriptor (tests use a pipe or a pty); -1 restores 0.
void keys_attach(int fd);
// Drops what has been typed ahead on a terminal; bytes from a file or a pipe are kept.
void keys_discard_pending();
// True when a key can be read at once (also at end of input, where the read gives Esc).
bool keys_pending();
// Waits up to timeout_ms (negative: for ever) for a key to be readable.
bool keys_wait(int timeout_ms);
// One key code without echo, as described above.
int keys_read();
// Restores the terminal's settings if a read was interrupted (async-signal-safe).
void keys_restore_terminal();
