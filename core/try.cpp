// try, catch and error.
#include "core/try.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Evaluates script with the quiet switch set for it when quiet.
int eval_block(moxelInterp* interp, const char* script, bool quiet) {
    if (quiet) g_try_quiet = 1;
    int code = moxelEval(interp, script, 0);
    if (quiet) g_try_quiet = 0;
    return code;
}

}  // namespace

// Runs argv[1] and turns to argv[3] only when that fails. The code of whichever script ran last is
// returned, so a failure inside the catch script goes on to the caller.
int moxelCommandTry(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    if (strcmp(argv[2], "catch") != 0) {
        moxelReportError(interp, "%s: Error: Syntax is: try {code} catch {code} at level %i in %s\r\n", argv[0],
                         interp->callframe ? interp->callframe->level : 0, moxelProcName(interp));
        return MOXEL_ERROR;
    }
    bool quiet = false;
    for (int i = 3; i < argc; ++i)
        if (strcmp(argv[i], "-quiet") == 0) quiet = true;
    if (!_pglobal_interp) fatal_exit("FATAL: Assertion failed: _pglobal_interp != NULL\r\n", MOXEL_FATAL_EXIT);
    moxelSetVar(interp, "errorInfo", "");
    moxelSetVar(interp, "errorCode", "0");
    moxelSetVar(interp, "errorLine", "0");
    int code = eval_block(interp, argv[1], quiet);
    // Codes other than these two go up unchanged without running the catch script, so a script
    // that leaves early by another code keeps its effect on the caller.
    if (code != MOXEL_ERROR && code != MOXEL_STOP) return code;
    return eval_block(interp, argv[3], quiet);
}

// Once the word count is accepted, the return code is MOXEL_OK whatever the script did. The
// script's own code becomes the result as decimal text, which is what the calling script tests.
int moxelCommandCatch(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* var_name = nullptr;
    if (argc >= 3) {
        var_name = argv[2];
        // Emptied before the script runs, because a successful script with an empty result writes
        // nothing to it afterwards.
        moxelSetVar(interp, var_name, "");
    }
    bool quiet = false;
    for (int i = 2; i < argc; ++i)
        if (strcmp(argv[i], "-quiet") == 0) quiet = true;
    if (interp == _pglobal_interp) {
        moxelSetVar(interp, "::errorInfo", "");
        moxelSetVar(interp, "::errorCode", "0");
        moxelSetVar(interp, "::errorLine", "0");
    }
    // A message reported while the script runs marks ::errorMsg changed; it is the one kept.
    uint8_t was_changed = 0;
    if (moxelVar* msg = moxelGetVar(interp, "::errorMsg", 0)) {
        // The flag is saved and cleared so that, after the script, a set flag can only come from a
        // report made during this run.
        was_changed = msg->changed;
        msg->changed = 0;
    }
    int code = eval_block(interp, argv[1], quiet);
    // An empty result is kept as NULL, the one test by which both branches below choose between
    // the text and its substitute.
    char* kept = interp->result && interp->result[0] ? moxelCopyText(interp->result) : nullptr;
    if (code == MOXEL_OK) {
        if (var_name && kept) moxelSetVar(interp, var_name, kept);
    } else {
        // No ::errorMsg yet means no report was made: the result stands for the message, as it
        // does when an older message is there.
        moxelVar* msg = moxelGetVar(interp, "::errorMsg", 0);
        if (!msg || !msg->changed) moxelSetVar(interp, "::errorMsg", kept ? kept : "");
        if ((msg = moxelGetVar(interp, "::errorMsg", 0)) != nullptr) msg->changed = 1;
        if (var_name) moxelSetVar(interp, var_name, kept ? kept : "catch: Exception trapped setting variable arg");
    }
    if (code == MOXEL_OK) {
        // A successful script must not lose the mark of an earlier report, so the saved flag is
        // merged back in.
        if (moxelVar* msg = moxelGetVar(interp, "::errorMsg", 0)) msg->changed |= was_changed;
    }
    free(kept);
    char digits[16];
    snprintf(digits, sizeof digits, "%i", code);
    moxelSetResult(interp, digits, 0);
    return MOXEL_OK;
}

int moxelCommandError(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The third argument serves twice: as a number it is the code this command returns, and below
    // its text goes into ::errorCode. Without it the command returns MOXEL_ERROR.
    int code = argc >= 4 ? atol32(argv[3]) : MOXEL_ERROR;
    if (_pglobal_interp) {
        ++g_error_message_serial;  // the message of this error, for whoever reports it at the end
        moxelSetVar(interp, "::errorMsg", argv[1]);
        if (argc >= 3) moxelSetVar(interp, "::errorInfo", argv[2]);
        if (argc >= 4) moxelSetVar(interp, "::errorCode", argv[3]);
        if (argc >= 5) moxelSetVar(interp, "::errorLine", argv[4]);
    }
    moxelSetResult(interp, argv[1], 0);
    return code;
}
