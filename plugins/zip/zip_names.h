// The name a source path gets inside the archive, and the expansion of file patterns.
#pragma once

#include <string>
#include <vector>

// The inner name of a source path: no drive or text up to the last ":", no leading dots or
// separators, "/" as separator, and no "." or ".." folder left, so nothing can climb out when
// the archive is extracted. Empty when nothing of the path is left.
std::string zip_inner_name(const std::string& path);
// The files matching a wildcard pattern in its folder, each with the pattern's folder part in front;
// with recursive also those of every subfolder, depth first.
void zip_expand_pattern(const std::string& pattern, bool recursive, std::vector<std::string>& out);
