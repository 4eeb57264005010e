// System, user, environment and memory commands: elevate, is_elevated, is_admin, hostname (and the
// network items info reaches through it), username, getsid, pid, tid, mem_used, util, setenv,
// getenv, and malloc, free, memcpy, memset on raw blocks checked against the live-block table
// (core/live_blocks.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interp.h"

// The facts of the user and the process that stand in for Windows interfaces, one call each, so
// that a test can put others in their place. The defaults ask the system layer (lib/system.h).
struct moxelSystemFacts {
    bool (*is_elevated)();
    bool (*is_admin)();
    // Starts the program again with administrator rights: argv[1..] are its parameters. True when
    // it started, or when the process is elevated already.
    bool (*restart_elevated)(int argc, char** argv);
    // The user name into out; false when it is unknown or does not fit in size bytes.
    bool (*user_name)(char* out, size_t size);
};
extern moxelSystemFacts g_system_facts;
// Puts the defaults back.
void moxelResetSystemFacts();

int moxelCommandElevate(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsElevated(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsAdmin(moxelInterp* interp, int argc, char** argv, void* privdata);
// argv[0] names the item: "hostname", "domain", "primary_dns", "secondary_dns", "adapter_count"
// or one of the adapter items ("ip_address", "mac_address", ...); argv[1] the adapter number.
int moxelCommandHostname(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUsername(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGetSid(moxelInterp* interp, int argc, char** argv, void* privdata);
// "pid" gives the process id, any other word the thread id.
int moxelCommandPid(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMemUsed(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUtil(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSetEnv(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGetEnv(moxelInterp* interp, int argc, char** argv, void* privdata);
// malloc, free, memcpy and memset, told apart by argv[0].
int moxelCommandMalloc(moxelInterp* interp, int argc, char** argv, void* privdata);
