// The clipboard: a store of our own that every process of one user shares, in the folder
// "moxel" under XDG_RUNTIME_DIR, else "moxel-<uid>" under TMPDIR (or /tmp). The folder is the
// user's alone (mode 0700, owned by the user, no symbolic link); a folder that is not is refused
// and the clipboard cannot be opened. The store holds one text format.
//
// Opening takes the store for this process (other processes wait up to a second, then fail to
// open, as a clipboard another program holds open does); closing lets it go. A new text
// replaces the old one at once, so a reader never sees half a text.
#pragma once

#include <cstddef>
#include <string>

bool sys_clipboard_open();
void sys_clipboard_close();
// Formats on the clipboard: 1 while it holds a text (a format that is not text counts in the
// memory clipboard of the tests), else 0. Needs no opening.
int sys_clipboard_format_count();
// The text format's contents (held while the clipboard is open), NULL when absent or closed.
const char* sys_clipboard_text();
// Only while open: replace the text by length bytes of text, or remove everything.
bool sys_clipboard_set_text(const char* text, size_t length);
bool sys_clipboard_empty();

// The store's folder as it would be used now (empty when no usable place exists).
std::string sys_clipboard_folder();

// Tests: a clipboard kept in the process instead of the store, and a format that is not text.
void sys_clipboard_use_memory(bool on);
void sys_clipboard_put_other_format();
