// The INI plug-in's line scanner: how a key of a section is found in the text of an INI file.
#pragma once

#include <string>
#include <vector>

// The value of key in section of an INI text: after the "=" up to the first ";", trimmed of
// blanks and tabs. False when the section or key is missing.
// - Lines end at LF; a line is cut at a NUL byte, then trailing blanks, LF and CR go; empty lines
//   are skipped.
// - A section line begins with "[" and has its first "]" at the third character or later; the
//   name between is trimmed of tabs and blanks and compared without regard to case. The first
//   section of the name is read, up to the next line beginning with "[".
// - A key line, after leading blanks, has its first "=" directly after the key (compared without
//   regard to case): "name = x" is not the key name. The first such line counts.
bool ini_find_value(const std::string& text, const char* section, const char* key, std::string* value);

// The lines of section (as the reader sees them) of an INI text, for several lookups.
std::vector<std::string> ini_section_lines(const std::string& text, const char* section);
bool ini_find_in_lines(const std::vector<std::string>& lines, const char* key, std::string* value);
