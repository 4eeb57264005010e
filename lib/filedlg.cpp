// Common dialogs (see filedlg.h).
#include "lib/filedlg.h"

#include <cstdlib>
#include <cstring>

#include "lib/strings.h"
#include "platform/dialogs.h"

namespace {

// Appends within the buffer's FILEDLG_BUFFER characters.
void append_bounded(char* text, size_t* length, const char* piece) {
    size_t n = strlen(piece);
    // The length never passes FILEDLG_BUFFER, so this unsigned difference cannot wrap; a longer
    // piece is cut to the room left.
    if (n > FILEDLG_BUFFER - *length) n = FILEDLG_BUFFER - *length;
    memcpy(text + *length, piece, n);
    *length += n;
    text[*length] = 0;
}

// The dialogs return NULL for "no answer", so running out of memory goes to fatal_exit instead of
// looking like a cancel.
char* heap_copy(const char* text) {
    char* copy = strdup(text);
    if (copy == nullptr) fatal_exit("FATAL: Out of memory in a file dialog\n", MOXEL_FATAL_EXIT);
    return copy;
}

}  // namespace

// The list is built with "|" in a local text and converted at the end. "*.c,*.h" becomes
// "*.c|*.c|*.h|*.h|" (16 characters), and the 21 of the "All Files" entry make the answer 37.
size_t build_dialog_filter(const char* filter, char* out) {
    char text[FILEDLG_BUFFER + 2] = {0};
    size_t length = 0;
    if (filter != nullptr && *filter) {
        char copy[FILEDLG_BUFFER + 1];
        strcpy_max(copy, filter, FILEDLG_BUFFER);
        if (strchr(copy, '|') != nullptr) {
            append_bounded(text, &length, copy);
        } else {
            char* rest = nullptr;
            // strtok_r writes into its text, hence the copy, and skips empty pieces: "*.c,,*.h"
            // gives two patterns.
            for (char* piece = strtok_r(copy, ",", &rest); piece != nullptr; piece = strtok_r(nullptr, ",", &rest)) {
                append_bounded(text, &length, piece);
                append_bounded(text, &length, "|");
                append_bounded(text, &length, piece);
                append_bounded(text, &length, "|");
            }
        }
        // A filter of nothing but commas contributes nothing, as an empty one.
        if (length > 0 && text[length - 1] != '|') append_bounded(text, &length, "|");
    }
    // At most 238 + 21 = 259 characters result, so this entry is never cut.
    if (length < 239) append_bounded(text, &length, "All Files (*.*)|*.*||");
    memcpy(out, text, length);
    out[length] = 0;
    // With a full text of 260 characters this is index 261, the last byte of out.
    out[length + 1] = 0;
    // The bars are replaced last because the steps above look for "|" to split and close the list.
    for (size_t i = 0; i < length; i++)
        if (out[i] == '|') out[i] = 0;
    return length;
}

char* GetOpenFile(void*, const char* filter, const char* title, const char* initial_dir, uint32_t flags) {
    const char* shown = title != nullptr && *title ? title : "Open File";
    if (dlg_terminal() == nullptr) {
        dlg_notice("open file dialog \"%s\": no terminal to answer on; cancelled", shown);
        return nullptr;
    }
    char list[FILEDLG_BUFFER + 2];
    build_dialog_filter(filter, list);
    char file[FILEDLG_BUFFER + 1] = "";
    // The request points at local arrays, so the chosen path must be copied to the heap before
    // returning.
    dlg_file_request request = {list, shown, initial_dir, flags | FILEDLG_EXPLORER, false, file, sizeof file};
    if (!dlg_get_file_name(&request) || file[0] == 0) return nullptr;
    return heap_copy(file);
}

char* GetSaveFile(void*, const char* filter, const char* title, const char* initial_dir, const char* default_name,
                  uint32_t flags) {
    const char* shown = title != nullptr && *title ? title : "Save File";
    bool has_default = default_name != nullptr && *default_name;
    if (dlg_terminal() == nullptr) {
        if (has_default)
            dlg_notice("save file dialog \"%s\": no terminal to answer on; answered with the default name '%s'", shown,
                       default_name);
        else
            dlg_notice("save file dialog \"%s\": no terminal to answer on; cancelled", shown);
        // The default name is copied too, so the caller can free whichever answer it gets.
        return has_default ? heap_copy(default_name) : nullptr;
    }
    char list[FILEDLG_BUFFER + 2];
    build_dialog_filter(filter, list);
    char file[FILEDLG_BUFFER + 1] = "";
    dlg_file_request request = {list, shown, initial_dir, flags | FILEDLG_EXPLORER, true, file, sizeof file};
    // Only a dialog that fails or is cancelled falls back to default_name; one accepted with an
    // empty name answers NULL.
    const char* answer = dlg_get_file_name(&request) ? file : default_name;
    if (answer == nullptr || *answer == 0) return nullptr;
    return heap_copy(answer);
}

char* BrowseForFolder(void*, uint32_t flags, const char* start_folder, const char* title) {
    const char* shown = title != nullptr && *title ? title : "Select a folder";
    bool preset = start_folder != nullptr && *start_folder;
    // The dialog's own caption, unless the start-folder callback sets its one.
    const char* caption = preset ? "Browse To Select a Folder" : "Browse For Folder";
    if (dlg_terminal() == nullptr) {
        dlg_notice("folder dialog \"%s\": no terminal to answer on; cancelled", shown);
        return nullptr;
    }
    char folder[FILEDLG_BUFFER + 1] = "";
    // An empty start folder is passed on as null, the same as none given.
    dlg_folder_request request = {caption, shown, preset ? start_folder : nullptr, flags | FILEDLG_FOLDER_FLAGS,
                                  folder, sizeof folder};
    if (!dlg_browse_folder(&request) || folder[0] == 0) return nullptr;
    return heap_copy(folder);
}
