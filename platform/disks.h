// Disk queries beside the drive table of filesystem.h: the network connection behind a drive
// letter, read from the same mount table.
#pragma once

#include <string>

// The remote name of a network drive: its mount's source as the mount table gives it
// ("//server/share", "server:/export"). False when the letter is no network drive.
bool disk_remote_name(char letter, std::string* out);

// Tests: read the drive table and the connections from another mount table (NULL: /proc/mounts).
void disk_use_mount_table(const char* file);
