// IPv4 address rules shared by the utility library and the misc plug-in: the dotted-quad test,
// CIDR blocks, the wildcard pattern match and the dashed MAC form.
#pragma once

#include <string>
#include <vector>

// Strict (numbers 0..255 only) or lenient ("?" and "*" allowed, no range).
bool ipv4_syntax(const char* text, bool lenient);
// The address lies in the block "a.b.c.d/n" (n 1..32); malformed texts match nothing.
bool match_cidr(const char* block, const char* address);
// Up to four dot-separated pattern parts, each equal, "*", or a short form with "?" and "*".
bool ip_match(const char* pattern, const char* address);
// "xx-xx-xx-xx-xx-xx" in hexadecimal digits.
bool is_formatted_mac(const char* text);
// The parts of a text between dots ("" gives one empty part).
std::vector<std::string> ip_split_dots(const char* text);
