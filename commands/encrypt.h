// encrypt and decrypt: a value scrambled with a password (lib/digest's scrambler driven by the
// run-time generator, so the same text comes out on every run and machine) and written as one
// line of Base64; decrypt turns it back.
//
// The password is a secret: the hook moxelIsSecretArg shows it as "********" wherever a command's
// words are echoed (wrong-argument reports, trace lines, the trace log, stack traces).
#pragma once

#include "core/interp.h"

int moxelCommandEncrypt(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDecrypt(moxelInterp* interp, int argc, char** argv, void* privdata);

// 1 when word index of the command argv[0] is a secret (a password), else 0.
int moxelIsSecretArg(int argc, char** argv, int index);
// 1 when encrypt or decrypt may stand as a command in the text (moxelTextMayCommand).
int moxelEncryptSecretNamed(const char* text, size_t len);
