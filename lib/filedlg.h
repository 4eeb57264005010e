// Common dialogs: open a file, save a file, choose a folder (shown on the terminal by
// platform/dialogs.h). Each answers the chosen path as a heap text the caller frees with free(),
// or NULL.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t { FILEDLG_EXPLORER = 0x80000, FILEDLG_FOLDER_FLAGS = 0x8050 };
enum { FILEDLG_BUFFER = 260 };

// The filter list of the file dialogs: NULL or empty gives only "All Files (*.*)"; a text with a
// "|" is taken as pairs of description and pattern each followed by "|"; a text without one is
// split at "," into patterns that serve as their own descriptions. "All Files (*.*)" follows when
// the list is shorter than 239 characters, and the whole stays within 260. Every "|" becomes a NUL
// in out (FILEDLG_BUFFER + 2 bytes), and two more NULs follow the text, whose length is answered.
size_t build_dialog_filter(const char* filter, char* out);

// Title "Open File" when NULL or empty; the folder, or the current one when NULL or empty. NULL
// when cancelled.
char* GetOpenFile(void* owner, const char* filter, const char* title, const char* initial_dir, uint32_t flags);
// Title "Save File"; the default name (never shown) is the answer when the dialog is cancelled or
// cannot be shown; NULL when that is empty too.
char* GetSaveFile(void* owner, const char* filter, const char* title, const char* initial_dir,
                  const char* default_name, uint32_t flags);
// The title text "Select a folder" when NULL or empty; a start folder is preset, and then the
// caption is "Browse To Select a Folder" (else the system's own, "Browse For Folder").
char* BrowseForFolder(void* owner, uint32_t flags, const char* start_folder, const char* title);
