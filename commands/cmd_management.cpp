// Command and procedure management (see cmd_management.h).
#include "commands/cmd_management.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/list_text.h"
#include "core/removal.h"
#include "core/errors.h"
#include "core/var_commands.h"
#include "core/vars.h"
#include "lib/digest.h"

namespace {

// Answers questions about the interpreter's sorted command table and changes it: scripts can list
// commands and procedures, add a second name, rename, remove, and define constants. The handlers
// share interp->commands, where a record's position follows from its name, so a pointer from
// moxelGetCommand holds good just until a record is added, renamed or removed. Removing procedures
// by pattern goes through the rename handler with an empty new name, which brings the same checks
// against running procedures. Outcomes reach the script through the interpreter's result and the
// returned code.
const char* bare_name(const char* name) { return name[0] == ':' && name[1] == ':' ? name + 2 : name; }

// Bit 0 of the flags marks a procedure. alias passes the target's flags on when it registers, so a
// second name for a procedure is registered with the mark too.
bool is_proc_record(const moxelCmd& cmd) { return (cmd.flags & 1) != 0; }

// Gives a record a new name in place (handler, private data and flags stay) and moves it to where
// the name sorts.
void rename_record(moxelInterp* interp, int index, const char* name) {
    // A copy of the whole record is needed, as closing the gap overwrites its slot. The old name
    // is freed before the new one is copied, so name must not point into the record being renamed.
    moxelCmd record = interp->commands[index];
    free(record.name);
    record.name = moxelCopyText(name);
    moxelCmd* table = interp->commands;
    int count = interp->command_count;
    memmove(table + index, table + index + 1, static_cast<size_t>(count - index - 1) * sizeof(moxelCmd));
    // Finds the first of the count - 1 remaining records whose name does not sort before the new
    // one; hi starts one past them, so the end is a possible place. Renaming c to g in a, c, f, k
    // leaves a, f, k and ends with lo at 2, giving a, f, g, k.
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (strcmp(table[mid].name, name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    memmove(table + lo + 1, table + lo, static_cast<size_t>(count - 1 - lo) * sizeof(moxelCmd));
    table[lo] = record;
    ++g_command_epoch;
}

}  // namespace

// ---- Questions ---------------------------------------------------------------------------------------

int moxelCommandIsCommand(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    moxelSetResult(interp, moxelGetCommand(interp, argv[1]) ? "1" : "0", 1);
    return MOXEL_OK;
}

int moxelCommandCommands(moxelInterp* interp, int argc, char** argv, void*) {
    std::vector<std::string> names = moxelMatchingCommandNames(interp, argc > 1 ? argv[1] : nullptr, false);
    return moxelSetNameList(interp, argv[0], names) ? MOXEL_OK : MOXEL_ERROR;
}

int moxelCommandProcs(moxelInterp* interp, int argc, char** argv, void*) {
    // No procedure selected: the empty text, never what stood before.
    std::vector<std::string> names = moxelMatchingCommandNames(interp, argc > 1 ? argv[1] : nullptr, true);
    return moxelSetNameList(interp, argv[0], names) ? MOXEL_OK : MOXEL_ERROR;
}

int moxelCommandIsProc(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelCmd* cmd = moxelGetCommand(interp, argv[1]);
    moxelSetResult(interp, cmd && is_proc_record(*cmd) ? "1" : "0", 1);
    return MOXEL_OK;
}

int moxelCommandIsActive(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The answer is a number rather than a plain yes or no: rename reads 1 as the procedure being
    // active itself and 2 as it being the parent of an active one.
    moxelSetResultInt(interp, moxelIsProcActive(interp, argv[1]));
    return MOXEL_OK;
}

// ---- alias, rename -----------------------------------------------------------------------------------

int moxelCommandAlias(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* alias = bare_name(argv[1]);
    const char* existing = argv[2];
    moxelCmd* target = moxelGetCommand(interp, existing);
    if (!target) {
        moxelReportError(interp, "%s: Command '%s' not found at level %i in %s\r\n", "alias", existing, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // A taken name is refused before anything is registered, so an alias cannot replace a command.
    if (moxelGetCommand(interp, alias)) {
        moxelReportError(interp, "alias: Alias '%s' already exists at level %i in %s\r\n", argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!target->handler) {
        moxelReportError(interp, "%s: Error retrieving '%s' at level %i in %s\r\n", "alias", existing, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Registering moves the table: keep what the new record takes.
    moxelCmdHandler handler = target->handler;
    void* privdata = target->privdata;
    uint16_t flags = target->flags;
    // An empty name is no name a script could call.
    if (!*alias || moxelRegisterCommand(interp, alias, handler, privdata, flags) != 0) {
        moxelReportError(interp, "alias: Failed to register '%s' as alias for '%s' at level %i in %s\r\n", argv[1],
                         existing, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelClearResult(interp);
    return MOXEL_OK;
}

int moxelCommandRename(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* old_name = argv[1];
    const char* new_name = bare_name(argv[2]);
    moxelCmd* cmd = moxelGetCommand(interp, old_name);
    // Refusing comes before any change to the table. The record's stored name is tested when there
    // is a record, else the name as typed.
    switch (moxelIsProcActive(interp, cmd ? cmd->name : old_name)) {
        case 1:
            moxelReportError(interp, "%s: Can't rename the active proc '%s' at level %i in %s\r\n", argv[0], old_name,
                             moxelFrameLevel(interp), moxelProcName(interp));
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        case 2:
            moxelReportError(interp, "%s: Can't rename active proc's parent: '%s' at level %i in %s\r\n", argv[0],
                             old_name, moxelFrameLevel(interp), moxelProcName(interp));
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        default:
            break;
    }
    bool nocomplain = false;
    for (int i = 3; i < argc; ++i)
        if (strcasecmp(argv[i], "-nocomplain") == 0) nocomplain = true;
    // An empty new name asks for removal and is not looked up. Renaming a command to its own name
    // counts as taken, because the lookup finds the command itself.
    bool taken = *new_name && moxelGetCommand(interp, new_name);
    if (cmd && !taken) {
        bool done;
        if (*new_name) {
            // The distance from the table's start is the index. After the call cmd may point at
            // another record, so it must not be read again.
            rename_record(interp, static_cast<int>(cmd - interp->commands), new_name);
            done = true;
        } else {
            // Removal gets its own copy of the name, since cmd->name belongs to the record that is
            // about to go.
            std::string stored = cmd->name;
            done = moxelUnregisterCommand(interp, stored.c_str()) != 0;
        }
        if (done) {
            moxelSetResult(interp, "1", 1);
            return MOXEL_OK;
        }
    }
    // -nocomplain and the two global switches decide about the message alone: the result is 0 and
    // the code an error either way.
    if (!nocomplain && (g_debug || g_verbose)) {
        // A taken target is named as such: the old name exists.
        if (cmd && taken)
            moxelReportError(interp, "%s: Command '%s' already exists at level %i in %s\r\n", argv[0], argv[2],
                             moxelFrameLevel(interp), moxelProcName(interp));
        else
            moxelReportError(interp, "%s: Command '%s' not found at level %i in %s\r\n", argv[0], old_name,
                             moxelFrameLevel(interp), moxelProcName(interp));
    }
    moxelSetResult(interp, "0", 1);
    return MOXEL_ERROR;
}

// ---- undef, clearprocs -------------------------------------------------------------------------------

int moxelCommandUndef(moxelInterp* interp, int argc, char** argv, void*) { return moxelRunUndef(interp, argc, argv); }

int moxelCommandClearProcs(moxelInterp* interp, int argc, char** argv, void*) {
    int last = argc;
    bool nocomplain = false;
    if (last > 1 && strcasecmp(argv[last - 1], "-nocomplain") == 0) {
        nocomplain = true;
        --last;
    }
    const char* pattern = last > 1 ? argv[1] : "*";
    long count = 0;
    // The names are gathered as copies before the first removal, so the shifting table does not
    // disturb the loop. A procedure that rename refuses, such as an active one, stays and is left
    // out of the count.
    for (const std::string& name : moxelMatchingCommandNames(interp, pattern, true)) {
        char word[] = "rename", empty[] = "", quiet[] = "-nocomplain";
        char* target = moxelCopyText(name.c_str());
        char* words[5] = {word, target, empty, quiet, nullptr};
        if (moxelCommandRename(interp, nocomplain ? 4 : 3, words, nullptr) == MOXEL_OK) ++count;
        free(target);
    }
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

// ---- clear, const ------------------------------------------------------------------------------------

int moxelCommandClear(moxelInterp* interp, int argc, char** argv, void*) { return moxelRunClear(interp, argc, argv); }

int moxelCommandConst(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool overwrite = false;
    for (int i = 3; i < argc; ++i)
        if (strcmp(argv[i], "-nocomplain") == 0) overwrite = true;
    const char* name = argv[1];
    uint8_t is_protected = 0;
    // Without -nocomplain this lookup is skipped, and moxelSetConst gets 0 for both the protection
    // and the overwrite argument.
    if (overwrite) {
        moxelCallFrame* frame = interp->callframe;
        // A name with leading colons is global, so the search moves to the outermost frame, the
        // one with no parent.
        if (name[0] == ':' && name[1] == ':')
            while (frame && frame->parent) frame = frame->parent;
        moxelVar* found = frame ? moxelFindVarInFrame(frame, bare_name(name)) : nullptr;
        if (found) {
            moxelVar* target = found->subscript ? found : moxelVarTarget(found);
            // A value text can stand in for a plain value only: arrays, structs, stacks and the
            // like would lose their contents (a struct its block) to it.
            switch (target->type) {
                case VAR_ARRAY:
                case VAR_STRUCT:
                case VAR_FIELD:
                case VAR_VARIANT:
                case VAR_DICTIONARY:
                case VAR_STACK:
                    moxelReportError(interp, "%s: Can't assign to variable %s of type %s at level %i in %s\r\n",
                                     argv[0], name, moxelVarTypeName(target->type), moxelFrameLevel(interp), moxelProcName(interp));
                    return MOXEL_ERROR;
                default:
                    break;
            }
            // A protected variable stays protected.
            is_protected = target->is_protected;
        }
    }
    int code = moxelSetConst(interp, name, argv[2], is_protected, overwrite ? 1 : 0);
    // The result is cleared on success alone, so whatever a failed call left there survives.
    if (code == MOXEL_OK) moxelClearResult(interp);
    return code;
}
