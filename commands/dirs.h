// Directory commands: listings (glob, ls), deleting files by pattern (unlink), folders (md, mkdir,
// mkdirs, rmdir), unused temporary names (mktemp) and the current folder (cd, chdir, getcwd, pwd).
#pragma once

#include <cstdint>

#include "core/interp.h"

// Collects the entries matching pattern's name part in pattern's folder and in every folder below
// it (symbolic links to folders are not followed) into *array (count entries so far; new heap
// texts), at most max entries when max > 0. Folders are taken when mask holds 0x10, files when it
// holds any of 0x27. An entry is its name, after its full folder with with_path, after the
// creation time ("YYYY/MM/DD hh:mm ", UTC) and size with long_form. Returns the new count.
int moxelListDirectory(const char* pattern, int with_path, int long_form, char*** array, int count, int max,
                       uint32_t mask);

int moxelCommandGlob(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLs(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUnlink(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMkDir(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMkDirs(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRmDir(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMkTemp(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandChDir(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGetCwd(moxelInterp* interp, int argc, char** argv, void* privdata);
