// File and path commands: whole files (readfile, writefile), copies and moves (copyfile,
// movefile, ren), sizes and kinds (filesize, is_file, is_dir, the exists test of file), path
// shapes (addslash, normal_path, link_to_path) and the last system error (get_win_error,
// win_error). The file command calls several of them with its subcommand word as argv[0].
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/interp.h"

// ---- Helpers the file and directory families share ----------------------------------------------
// A path argument as the command uses it: a copy (the words belong to the evaluator), unescaped
// while the escape option is on.
std::string moxelPathArgument(const char* word);
// Words quoted one by one as list elements and joined with blanks: each name reads back as itself.
// False (reported under command) when the text would pass the value limit.
bool moxelJoinNames(moxelInterp* interp, const char* command, const std::vector<std::string>& names,
                    std::string* out);
// True, after a report, when one of the words from first on (but skip) holds a NUL byte: a name
// read as a C string would name the part before it, another file. Every command that takes file
// names asks this before it uses them.
bool moxelRefuseNulNames(moxelInterp* interp, int argc, char** argv, int first, int skip = -1);
// Prints text on standard output through the console layer ("\r\n" line ends).
void moxelPrintLine(const char* text);

int moxelCommandReadFile(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWriteFile(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCopyFile(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMoveFile(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRen(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFileSize(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsFile(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsDir(moxelInterp* interp, int argc, char** argv, void* privdata);
// path: the exists subcommand of file.
int moxelFileExistsSub(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAddSlash(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandNormalPath(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLinkToPath(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGetWinError(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWinError(moxelInterp* interp, int argc, char** argv, void* privdata);
