// The file command: questions about a path, path arithmetic, the drives, the checksum plug-in's
// file_crc, and, under its subcommand words, the channel, file and directory commands.
#pragma once

#include "core/interp.h"

int moxelCommandFile(moxelInterp* interp, int argc, char** argv, void* privdata);
