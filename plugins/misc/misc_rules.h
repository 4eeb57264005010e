// The address rules of moxel_misc, apart from the commands so that tests can reach them.
#pragma once

#include <cstdint>
#include <string>

bool misc_ipv4_syntax(const char* text);
bool misc_match_cidr(const char* block, const char* address);
bool misc_ip_match(const char* pattern, const char* address);
bool misc_ip_filter(const char* patterns, const char* address);
bool misc_is_formatted_mac(const char* text);
bool misc_is_plain_mac(const char* text);
std::string misc_rot13(const char* text);
