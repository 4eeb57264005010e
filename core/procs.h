// Procedures: the record behind a script-defined command, the call that binds its arguments in a
// new frame, and the small commands around procedures (proc, return, level, call, apply, K, pipe).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interp.h"

// Deepest procedure frame: a call may open a frame only while the current level is below this.
constexpr int MOXEL_MAX_PROC_LEVEL = 1000;

struct moxelFormal {
    int parts;            // 0 empty item, 1 a name, 2 a name with a default
    char* name;           // heap
    char* default_value;  // heap; NULL when there is none
    size_t name_len;      // their lengths (set by moxelNewProc)
    size_t default_len;
};

struct moxelProc {
    char* arglist;         // the formal list as written
    char* body;
    int formal_count;      // items of the formal list, empty ones included
    moxelFormal* formals;  // formal_count records
    int named_count;       // formals that bind a word (empty items do not)
    int32_t refs;          // the command table's share (one for all aliases) + running calls
    struct moxelParsed* parsed_body;  // the evaluator's parsed form of body once it ran (NULL before)
    // The named formals are distinct plain names of the new frame: a call binds them straight
    // into it, without looking them up first.
    bool binds_directly;
    bool args_last;  // the last named formal is "args" (takes the rest as a list)
    struct moxelVarLayout* layout;  // the numbered names of its frames (vars.h), formals first
};

// Builds a record from a formal list and a body (the formals' defaults already substituted by the
// caller as proc does). NULL when memory runs out.
moxelProc* moxelNewProc(const char* arglist, const char* body, int formal_count, moxelFormal* formals);
// Takes one more share of a record / gives one back; the last share frees it.
void moxelRetainProc(moxelProc* proc);
void moxelReleaseProc(void* proc);

// The handler of every procedure: argv[0] is the procedure's name, privdata its moxelProc.
int moxelCallProc(moxelInterp* interp, int argc, char** argv, void* privdata);

// Code of a return -code word: a code name (any case) or a decimal number.
int moxelReturnCodeValue(const char* word);

int moxelCommandProc(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandReturn(moxelInterp* interp, int argc, char** argv, void* privdata);
// What return leaves as the result: value, n bytes with no NUL before n. The return command and
// the inline return both end with it.
inline void moxelSetReturnValue(moxelInterp* interp, const char* value, size_t n) {
    if (n > 0 && n < 256) moxelSetShortResult(interp, value, n);
    else moxelSetResult(interp, value, static_cast<int>(n));
}
int moxelCommandLevel(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCall(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandApply(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandK(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandPipe(moxelInterp* interp, int argc, char** argv, void* privdata);

// Fills the interpreter's procedure hook (free_proc).
void moxelInstallProcHooks();
