// Key input: termios non-canonical input without echo on a terminal; bytes of standard input
// otherwise. At end of input a key read answers Esc (27) at once.
//
// Keys that a terminal sends as escape sequences (arrows, Home, F1 ..., also with Shift, Ctrl or
// Alt, and Alt with a letter) come back the way the Windows run-time gives them: a prefix (224,
// or 0 for F1-F10 and Alt keys) and then the key's scan code on the next read.
#pragma once

enum { KEY_ESC = 27 };

// Reads standard input from another descriptor (tests use a pipe or a pty); -1 restores 0.
void keys_attach(int fd);
// Drops what has been typed ahead on a terminal; bytes from a file or a pipe are kept.
void keys_discard_pending();
// True when a key can be read at once (also at end of input, where the read gives Esc).
bool keys_pending();
// True when standard input is a terminal: only then is there a person to press a key.
bool keys_input_is_terminal();
// Waits up to timeout_ms (negative: for ever) for a key to be readable.
bool keys_wait(int timeout_ms);
// True once a read has met the end of the input (its Esc was no key that was typed).
bool keys_input_ended();
// One key code without echo, as described above.
int keys_read();
// Restores the terminal's settings if a read was interrupted (async-signal-safe).
void keys_restore_terminal();

// Keeps a terminal in key mode from keys_hold to the matching keys_release (holds nest), so that
// keys typed between two reads are neither echoed nor held back for a line: a line editor or a
// dialog holds it for as long as it runs. Whenever key mode is on, exit and the signals that end
// or stop the process (those still at their default action) give the terminal its settings back.
void keys_hold();
void keys_release();
// True when keys come from a terminal (else they are the bytes of standard input).
bool keys_from_terminal();

// The two codes of the key a terminal sends as Esc and then tail (the bytes after the Esc): the
// cursor and editing keys with Shift, Ctrl or Alt (xterm "[1;5A", "[3;3~"), F1 to F12, Shift+Tab
// (0 15), and Alt with a letter, digit, Enter or Backspace (a single byte: 0 and the key's Alt
// scan code). False for a tail that names no key.
bool keys_decode_sequence(const char* tail, int* first, int* second);
// The letter or digit (lower case) of an Alt scan code, 0 for another code.
int keys_alt_char(int scan_code);
