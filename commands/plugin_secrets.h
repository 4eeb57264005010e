// plugin_secrets.h -- which words of plug-in commands are passwords or user names, so that the
// host masks them wherever it shows a command's words (a plug-in cannot tell the host itself).
#pragma once

#include <cstddef>

// 1 when argv[index] of the command argv[0] is a secret of a plug-in command.
int moxelPluginSecretArg(int argc, char** argv, int index);

// 1 when the name of a plug-in command with secret words (any case) may stand as a command in the
// text (moxelTextMayCommand).
int moxelPluginSecretNamed(const char* text, size_t len);
