// Command and procedure management (see cmd_management.h).
#include "commands/cmd_management.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/list_text.h"
#include "core/errors.h"
#include "core/var_commands.h"
#include "core/vars.h"
#include "lib/digest.h"

namespace {

int lvl(moxelInterp* interp) { return moxelFrameLevel(interp); }
const char* pname(moxelInterp* interp) { return moxelProcName(interp); }

const char* bare_name(const char* name) { return name[0] == ':' && name[1] == ':' ? name + 2 : name; }

bool is_proc_record(const moxelCmd& cmd) { return (cmd.flags & 1) != 0; }

// The names of the table's records (procedures only when procs_only) that match the pattern
// (every one for NULL), copied: removing records while walking the copy is safe.
std::vector<std::string> matching_names(moxelInterp* interp, const char* pattern, bool procs_only) {
    std::vector<std::string> names;
    for (int i = 0; i < interp->command_count; ++i) {
        const moxelCmd& cmd = interp->commands[i];
        if (procs_only && !is_proc_record(cmd)) continue;
        if (pattern && !WildcardMatch(cmd.name, pattern, 1)) continue;
        names.emplace_back(cmd.name);
    }
    return names;
}

// The names one blank apart as the result; false (reported) past the value limit.
bool set_name_list(moxelInterp* interp, const char* command, const std::vector<std::string>& names) {
    size_t n = 0;
    for (const std::string& name : names) n = moxelValueSum(moxelValueSum(n, name.size()), 1);
    if (n > 0) --n;
    if (!moxelCheckValueSize(interp, n, command)) return false;
    std::string text;
    text.reserve(n);
    for (const std::string& name : names) {
        if (!text.empty()) text += ' ';
        text += name;
    }
    // The names may end in blanks of their own: the text never does.
    while (!text.empty() && text.back() == ' ') text.pop_back();
    moxelSetResultText(interp, text.data(), text.size());
    return true;
}

// One name as a list element (braced when it needs it, "{}" when empty).
std::string list_element(const std::string& name) {
    if (name.empty()) return "{}";
    char* word = const_cast<char*>(name.c_str());
    char* text = moxelMakeList(&word, 1, 0);
    if (!text) return name;
    std::string element(text);
    free(text);
    return element;
}

// Gives a record a new name in place (handler, private data and flags stay) and moves it to where
// the name sorts.
void rename_record(moxelInterp* interp, int index, const char* name) {
    moxelCmd record = interp->commands[index];
    free(record.name);
    record.name = moxelCopyText(name);
    moxelCmd* table = interp->commands;
    int count = interp->command_count;
    memmove(table + index, table + index + 1, static_cast<size_t>(count - index - 1) * sizeof(moxelCmd));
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

enum removal { REMOVED, SKIPPED, FAILED };

// undef of one name: refused while the procedure (or one it called) runs, reported unless
// nocomplain; glob selects the wording of the -glob form.
removal undef_one(moxelInterp* interp, const char* command, const char* name, bool nocomplain, bool glob) {
    moxelCmd* cmd = moxelGetCommand(interp, name);
    std::string stored = cmd ? cmd->name : name;
    int active = moxelIsProcActive(interp, stored.c_str());
    if (active) {
        if (nocomplain) return SKIPPED;
        if (active == 1)
            moxelReportError(interp, "%s: Can't undef the active proc '%s' at level %i in %s\r\n", command, name,
                             lvl(interp), pname(interp));
        else if (glob)
            moxelReportError(interp, "%s: Can't undef active proc's parent: '%s' at level %i in %s\r\n", command,
                             name, lvl(interp), pname(interp));
        else
            moxelReportError(interp, "%s: Can't undef active proc's parent:'%s' at level %i in %s\r\n", command,
                             name, lvl(interp), pname(interp));
        moxelClearResult(interp);
        return FAILED;
    }
    if (moxelUnregisterCommand(interp, stored.c_str())) return REMOVED;
    if (nocomplain) return SKIPPED;
    std::string text = "undef: Error unregistering proc '";
    if (!moxelCheckValueSum(interp, text.size() + 1, strlen(name), command)) return FAILED;
    text += name;
    text += '\'';
    moxelSetResultText(interp, text.data(), text.size());
    moxelReportError(interp, "%s at level %i in %s\r\n", text.c_str(), lvl(interp), pname(interp));
    return FAILED;
}

// A global record that unset would not read as the variable's own name (an option word, an
// element reference) is removed as a record.
bool unset_reads_otherwise(const char* name) { return name[0] == '-' || strchr(name, '(') != nullptr; }

// Runs a registered command with copies of the words; -1 when there is no such command.
int run_words(moxelInterp* interp, std::initializer_list<const char*> words) {
    std::vector<char*> argv;
    for (const char* word : words) argv.push_back(moxelCopyText(word));
    argv.push_back(nullptr);
    int code = -1;
    moxelCmd* cmd = moxelGetCommand(interp, argv[0]);
    if (cmd && cmd->handler) code = cmd->handler(interp, static_cast<int>(argv.size()) - 1, argv.data(), cmd->privdata);
    for (char* word : argv) free(word);
    return code;
}

// Removes one variable of the root frame as clear does; 0 when it is gone.
int clear_one(moxelInterp* interp, moxelCallFrame* root, moxelVar* var, const std::string& name) {
    int code;
    if (var->parent) {
        // A link: unset removes the link alone, whatever it points at.
        code = unset_reads_otherwise(name.c_str()) ? -1 : run_words(interp, {"unset", name.c_str(), "-nocomplain"});
    } else if (var->type == VAR_STRUCT) {
        code = run_words(interp, {"struct", "unset", name.c_str()});
        if (code < 0) code = moxelUnsetStruct(interp, name.c_str(), 0);
    } else if (var->type == VAR_STACK) {
        code = run_words(interp, {"stack", "unset", name.c_str(), "-nocomplain"});
    } else {
        code = unset_reads_otherwise(name.c_str()) ? -1 : run_words(interp, {"unset", name.c_str(), "-nocomplain"});
    }
    if (code < 0 || code == MOXEL_OK) {
        // No command to do it, or one that answered 0 and left the record: the record goes.
        if (moxelVar* left = moxelFindVarInFrame(root, name.c_str())) {
            if (left != var) return MOXEL_OK;  // a new record of that name: this one went
            code = moxelRemoveVarRecord(interp, root, var) ? MOXEL_OK : MOXEL_ERROR;
        } else {
            code = MOXEL_OK;
        }
    }
    return code;
}

}  // namespace

int moxelIsProcActive(moxelInterp* interp, const char* name) {
    if (!interp || !name || !interp->callframe || interp->callframe->level < 1) return 0;
    const char* wanted = bare_name(name);
    for (moxelCallFrame* frame = interp->callframe; frame; frame = frame->parent) {
        if (!frame->proc_name) continue;
        if (strcmp(bare_name(frame->proc_name), wanted) == 0) return frame == interp->callframe ? 1 : 2;
    }
    return 0;
}

// ---- Questions ---------------------------------------------------------------------------------------

int moxelCommandIsCommand(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    moxelSetResult(interp, moxelGetCommand(interp, argv[1]) ? "1" : "0", 1);
    return MOXEL_OK;
}

int moxelCommandCommands(moxelInterp* interp, int argc, char** argv, void*) {
    std::vector<std::string> names = matching_names(interp, argc > 1 ? argv[1] : nullptr, false);
    return set_name_list(interp, argv[0], names) ? MOXEL_OK : MOXEL_ERROR;
}

int moxelCommandProcs(moxelInterp* interp, int argc, char** argv, void*) {
    // No procedure selected: the empty text, never what stood before.
    std::vector<std::string> names = matching_names(interp, argc > 1 ? argv[1] : nullptr, true);
    return set_name_list(interp, argv[0], names) ? MOXEL_OK : MOXEL_ERROR;
}

int moxelCommandIsProc(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelCmd* cmd = moxelGetCommand(interp, argv[1]);
    moxelSetResult(interp, cmd && is_proc_record(*cmd) ? "1" : "0", 1);
    return MOXEL_OK;
}

int moxelCommandIsActive(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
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
        moxelReportError(interp, "%s: Command '%s' not found at level %i in %s\r\n", "alias", existing, lvl(interp),
                         pname(interp));
        return MOXEL_ERROR;
    }
    if (moxelGetCommand(interp, alias)) {
        moxelReportError(interp, "alias: Alias '%s' already exists at level %i in %s\r\n", argv[1], lvl(interp),
                         pname(interp));
        return MOXEL_ERROR;
    }
    if (!target->handler) {
        moxelReportError(interp, "%s: Error retrieving '%s' at level %i in %s\r\n", "alias", existing, lvl(interp),
                         pname(interp));
        return MOXEL_ERROR;
    }
    // Registering moves the table: keep what the new record takes.
    moxelCmdHandler handler = target->handler;
    void* privdata = target->privdata;
    uint16_t flags = target->flags;
    // An empty name is no name a script could call.
    if (!*alias || moxelRegisterCommand(interp, alias, handler, privdata, flags) != 0) {
        moxelReportError(interp, "alias: Failed to register '%s' as alias for '%s' at level %i in %s\r\n", argv[1],
                         existing, lvl(interp), pname(interp));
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
    switch (moxelIsProcActive(interp, cmd ? cmd->name : old_name)) {
        case 1:
            moxelReportError(interp, "%s: Can't rename the active proc '%s' at level %i in %s\r\n", argv[0], old_name,
                             lvl(interp), pname(interp));
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        case 2:
            moxelReportError(interp, "%s: Can't rename active proc's parent: '%s' at level %i in %s\r\n", argv[0],
                             old_name, lvl(interp), pname(interp));
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        default:
            break;
    }
    bool nocomplain = false;
    for (int i = 3; i < argc; ++i)
        if (strcasecmp(argv[i], "-nocomplain") == 0) nocomplain = true;
    bool taken = *new_name && moxelGetCommand(interp, new_name);
    if (cmd && !taken) {
        bool done;
        if (*new_name) {
            rename_record(interp, static_cast<int>(cmd - interp->commands), new_name);
            done = true;
        } else {
            std::string stored = cmd->name;
            done = moxelUnregisterCommand(interp, stored.c_str()) != 0;
        }
        if (done) {
            moxelSetResult(interp, "1", 1);
            return MOXEL_OK;
        }
    }
    if (!nocomplain && (g_debug || g_verbose)) {
        // A taken target is named as such: the old name exists.
        if (cmd && taken)
            moxelReportError(interp, "%s: Command '%s' already exists at level %i in %s\r\n", argv[0], argv[2],
                             lvl(interp), pname(interp));
        else
            moxelReportError(interp, "%s: Command '%s' not found at level %i in %s\r\n", argv[0], old_name,
                             lvl(interp), pname(interp));
    }
    moxelSetResult(interp, "0", 1);
    return MOXEL_ERROR;
}

// ---- undef, clearprocs -------------------------------------------------------------------------------

int moxelCommandUndef(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int last = argc;
    bool nocomplain = false;
    if (strcasecmp(argv[last - 1], "-nocomplain") == 0) {
        nocomplain = true;
        --last;
    }
    int glob_at = 0;
    for (int i = 1; i + 1 < last && !glob_at; ++i)
        if (strcmp(argv[i], "-glob") == 0) glob_at = i;
    if (!glob_at) {
        for (int i = 1; i < last; ++i)
            if (undef_one(interp, argv[0], argv[i], nocomplain, false) == FAILED) return MOXEL_ERROR;
        moxelClearResult(interp);
        return MOXEL_OK;
    }
    const char* pattern = argv[glob_at + 1];
    if (!*pattern) {
        moxelReportError(interp, "%s: -glob requires a filter argument at level %i in %s\r\n", argv[0], lvl(interp),
                         pname(interp));
        return MOXEL_ERROR;
    }
    bool procs_only = false;
    for (int i = 1; i < last; ++i)
        if (i != glob_at + 1 && strcmp(argv[i], "-proc") == 0) procs_only = true;
    std::vector<std::string> removed;
    for (const std::string& name : matching_names(interp, pattern, procs_only)) {
        removal done = undef_one(interp, argv[0], name.c_str(), nocomplain, true);
        if (done == FAILED) return MOXEL_ERROR;
        if (done == REMOVED) removed.push_back(list_element(name));
    }
    return set_name_list(interp, argv[0], removed) ? MOXEL_OK : MOXEL_ERROR;
}

int moxelCommandClearProcs(moxelInterp* interp, int argc, char** argv, void*) {
    int last = argc;
    bool nocomplain = false;
    if (last > 1 && strcasecmp(argv[last - 1], "-nocomplain") == 0) {
        nocomplain = true;
        --last;
    }
    const char* pattern = last > 1 ? argv[1] : "*";
    long count = 0;
    for (const std::string& name : matching_names(interp, pattern, true)) {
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

int moxelCommandClear(moxelInterp* interp, int argc, char** argv, void*) {
    if (lvl(interp) != 0) {
        moxelReportError(interp, "%s: Valid only at global level at level %i in %s\r\n", argv[0], lvl(interp),
                         pname(interp));
        return MOXEL_ERROR;
    }
    bool list = false;
    for (int i = 1; i < argc; ++i)
        if (strcasecmp(argv[i], "-list") == 0) list = true;
    moxelCallFrame* root = interp->callframe;
    while (root && root->parent) root = root->parent;
    if (!root) return MOXEL_ERROR;
    // The names first: removing a struct takes its members with it, so no record of the list is
    // held across a removal.
    std::vector<std::string> names;
    for (moxelVar* var = root->vars; var; var = var->next)
        if (var->name && !var->is_protected) names.emplace_back(var->name);
    long count = 0;
    std::string removed;
    for (const std::string& name : names) {
        moxelVar* var = moxelFindVarInFrame(root, name.c_str());
        if (!var || var->is_protected || var->type == VAR_FIELD) continue;
        var->is_constant = 0;
        if (clear_one(interp, root, var, name) != MOXEL_OK) continue;
        ++count;
        if (list) {
            std::string element = list_element(name);
            if (!moxelValueFits(removed.size(), element.size() + 1)) {
                moxelCheckValueSize(interp, moxelValueSum(removed.size(), element.size() + 1), argv[0]);
                return MOXEL_ERROR;
            }
            removed += element;
            removed += ' ';
        }
    }
    if (!list)
        moxelSetResultInt(interp, count);
    else if (removed.empty())
        moxelSetResult(interp, "{}", 2);
    else
        moxelSetResultText(interp, removed.data(), removed.size());
    return MOXEL_OK;
}

int moxelCommandConst(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool overwrite = false;
    for (int i = 3; i < argc; ++i)
        if (strcmp(argv[i], "-nocomplain") == 0) overwrite = true;
    const char* name = argv[1];
    uint8_t is_protected = 0;
    if (overwrite) {
        moxelCallFrame* frame = interp->callframe;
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
                                     argv[0], name, moxelVarTypeName(target->type), lvl(interp), pname(interp));
                    return MOXEL_ERROR;
                default:
                    break;
            }
            // A protected variable stays protected.
            is_protected = target->is_protected;
        }
    }
    int code = moxelSetConst(interp, name, argv[2], is_protected, overwrite ? 1 : 0);
    if (code == MOXEL_OK) moxelClearResult(interp);
    return code;
}
