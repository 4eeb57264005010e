// Writing keys of INI files, in place of the Windows profile API (WritePrivateProfileString):
// our own editor. It creates the file and the section when they are missing, replaces a key in
// place (names compared without regard to case), deletes a key or a whole section, keeps the
// file's line ends (CR LF for a new file) and every other line byte for byte. A file is never
// rewritten in place: the new text goes to a temporary file beside it that is then renamed over
// it, so a failed write leaves the old file whole.
#pragma once

#include <string>

// One key of a write: value NULL deletes the key.
struct profile_entry {
    const char* key;
    const char* value;
};

// The rules the editor finds things by (the INI reader's own; a line counts up to a NUL byte):
// - a section line begins with "[" and has its first "]" at the third character or later; the
//   name between is trimmed of blanks and tabs; a section ends at the next line beginning with "[";
// - a key line is one whose text before its first "=", trimmed of blanks and tabs, is the key.
// The first section of the name is edited; a section delete removes every section of the name,
// and a key delete every line of that key in the edited section.

// Applies the entries to the INI text in memory, in order. key NULL in place of entries (count 0
// and entries NULL) deletes the section.
void profile_edit_text(std::string& text, const char* section, const profile_entry* entries, int count);

// The same on a file: 1 when the file holds the change afterwards (deleting what is not there
// succeeds and creates no file), 0 on failure with the last error set (error_numbers.h): a
// read-only file (error 5, even for root), a folder, or a file that cannot be read or replaced.
int profile_write_entries(const char* file, const char* section, const profile_entry* entries, int count);
// WritePrivateProfileString: key NULL deletes the section, value NULL the key.
int profile_write_string(const char* section, const char* key, const char* value, const char* file);
