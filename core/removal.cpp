// Removal of what scripts defined (see removal.h).
#include "core/removal.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/list_text.h"
#include "core/var_commands.h"
#include "core/vars.h"
#include "lib/digest.h"

namespace {

const char* bare_name(const char* name) { return name[0] == ':' && name[1] == ':' ? name + 2 : name; }

bool is_proc_record(const moxelCmd& cmd) { return (cmd.flags & 1) != 0; }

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
                             moxelFrameLevel(interp), moxelProcName(interp));
        else if (glob)
            moxelReportError(interp, "%s: Can't undef active proc's parent: '%s' at level %i in %s\r\n", command,
                             name, moxelFrameLevel(interp), moxelProcName(interp));
        else
            moxelReportError(interp, "%s: Can't undef active proc's parent:'%s' at level %i in %s\r\n", command,
                             name, moxelFrameLevel(interp), moxelProcName(interp));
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
    moxelReportError(interp, "%s at level %i in %s\r\n", text.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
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

// The names of the table's records (procedures only when procs_only) that match the pattern
// (every one for NULL), copied: removing records while walking the copy is safe.
std::vector<std::string> moxelMatchingCommandNames(moxelInterp* interp, const char* pattern, bool procs_only) {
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
bool moxelSetNameList(moxelInterp* interp, const char* command, const std::vector<std::string>& names) {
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
std::string moxelListElement(const std::string& name) {
    if (name.empty()) return "{}";
    char* word = const_cast<char*>(name.c_str());
    char* text = moxelMakeList(&word, 1, 0);
    if (!text) return name;
    std::string element(text);
    free(text);
    return element;
}

// ---- undef and clear -----------------------------------------------------------------------------

int moxelRunUndef(moxelInterp* interp, int argc, char** argv) {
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
        moxelReportError(interp, "%s: -glob requires a filter argument at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    bool procs_only = false;
    for (int i = 1; i < last; ++i)
        if (i != glob_at + 1 && strcmp(argv[i], "-proc") == 0) procs_only = true;
    std::vector<std::string> removed;
    for (const std::string& name : moxelMatchingCommandNames(interp, pattern, procs_only)) {
        removal done = undef_one(interp, argv[0], name.c_str(), nocomplain, true);
        if (done == FAILED) return MOXEL_ERROR;
        if (done == REMOVED) removed.push_back(moxelListElement(name));
    }
    return moxelSetNameList(interp, argv[0], removed) ? MOXEL_OK : MOXEL_ERROR;
}

int moxelRunClear(moxelInterp* interp, int argc, char** argv) {
    if (moxelFrameLevel(interp) != 0) {
        moxelReportError(interp, "%s: Valid only at global level at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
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
            std::string element = moxelListElement(name);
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
