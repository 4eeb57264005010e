// The name a source path gets inside the archive, and the expansion of file specifications.
#pragma once

#include <string>
#include <vector>

// The inner name of a source path: no drive or text up to the last ":", no leading dots or
// separators, "/" as separator, and no "." or ".." folder left, so nothing can climb out when
// the archive is extracted. Empty when nothing of the path is left.
std::string zip_inner_name(const std::string& path);
// The files matching a wildcard spec in its folder, each with the spec's folder part in front;
// with recursive also those of every subfolder, depth first.
void zip_expand_spec(const std::string& spec, bool recursive, std::vector<std::string>& out);
