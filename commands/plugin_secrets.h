// plugin_secrets.h -- which words of plug-in commands are passwords or user names, so that the
// host masks them wherever it shows a command's words (a plug-in cannot tell the host itself).
#pragma once

// 1 when argv[index] of the command argv[0] is a secret of a plug-in command.
int moxelPluginSecretArg(int argc, char** argv, int index);
