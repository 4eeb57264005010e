// The variable commands: set (=, variable), setresult, upvar, global, static, uplevel, unset and
// append.
#include "core/var_commands.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/element_names.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/hash_table.h"
#include "lib/strings.h"

namespace {

// The second character is read only when the first is a colon, so an empty name gives false
// without a read beyond its terminator.
bool has_global_prefix(const char* name) { return name[0] == ':' && name[1] == ':'; }

// Climbs from the current frame to the one without a parent. It gives the same root while uplevel
// has moved callframe to an ancestor, and NULL when there is no frame.
moxelCallFrame* root_of(moxelInterp* interp) {
    moxelCallFrame* f = interp->callframe;
    while (f && f->parent) f = f->parent;
    return f;
}

// A level word's number: decimal digits, saturated so that no hostile text overflows.
int level_number(const char* text) {
    // Reading stops at the first character that is not a digit and is no error: "12x" gives 12,
    // "-3" gives -3, and a word with no leading digits gives 0.
    int64_t n = 0;
    bool negative = *text == '-';
    if (negative || *text == '+') ++text;
    for (; *text >= '0' && *text <= '9'; ++text) {
        n = n * 10 + (*text - '0');
        // Clamping after each digit keeps the next step small: n is at most 1000000 here, so the
        // next product and digit reach no more than 10000009.
        if (n > 1000000) n = 1000000;
    }
    return static_cast<int>(negative ? -n : n);
}


// Runs a registered command by name with our own copies of the words. -1 when it does not exist.
int run_command(moxelInterp* interp, std::vector<const char*> words) {
    moxelCmd* cmd = moxelGetCommand(interp, words[0]);
    // Tested before a word is copied. Callers take a negative code as "no such command" and then
    // do the work directly on the record or table.
    if (!cmd || !cmd->handler) return -1;
    std::vector<char*> argv;
    for (const char* w : words) argv.push_back(moxelCopyText(w));
    // The closing NULL is not part of the count passed to the handler, and the loop that frees the
    // copies may pass over it since free accepts NULL.
    argv.push_back(nullptr);
    int code = cmd->handler(interp, static_cast<int>(words.size()), argv.data(), cmd->privdata);
    for (char* w : argv) free(w);
    return code;
}

// The hash key of a table equal to key, ignoring case when nocase; NULL when none.
const char* table_key(hash_table* table, const char* key, bool nocase) {
    if (!table || !table->table()) return nullptr;
    if (table->find(key)) return key;
    if (!nocase) return nullptr;
    // The table hashes by exact spelling, so ignoring case means walking each bucket. The first
    // match wins when several keys differ only in case. The pointer returned belongs to the node,
    // so a caller that erases the entry must copy it first, as unset_element does.
    for (int32_t b = 0; b < table->table_size; ++b)
        for (hash_node* n = table->buckets[b]; n; n = n->next)
            if (n->key && strcasecmp(n->key, key) == 0) return n->key;
    return nullptr;
}

// ---- upvar ---------------------------------------------------------------------------------------

struct UpvarRequest {
    // The names point into the caller's words and are not owned, so a request must not outlive the
    // argv it was made from.
    const char* target;  // without "::"
    const char* local;   // NULL: named like the target
    // An absolute frame level, 0 being the global frame. Relative levels are converted and clamped
    // before a link function sees the request.
    int level;
    // Used only in the message about a missing frame, which quotes the number the script gave and
    // not the converted level.
    int written;         // the level number as written (1 when none)
};

// Links a local name to one array element of another frame. It makes sure that the element exists
// there, then pushes onto the current frame a record that carries the element's text, its
// subscript and the array as parent. With upvar 1 a(x) b, the local b stands for element x of the
// caller's a.
int link_element(moxelInterp* interp, char** argv, const UpvarRequest& rq) {
    const char* word = argv[0];
    std::string array_part, raw;
    if (!moxelSplitElementMatchedAsWritten(rq.target, &array_part, &raw)) {
        moxelReportError(interp, "%s: Invalid array subscript '%s' at level %i in %s\r\n", word, rq.target,
                         interp->level, moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelCallFrame* frame = moxelFrameAtLevel(interp, rq.level);
    if (!frame) {
        moxelSetResult(interp, "", 0);
        moxelReportError(interp, "%s: Error processing %s at level %i in %s\r\n", word, argv[1], interp->level,
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* array_name = array_part.c_str();
    const char* open = rq.target + array_part.size();  // the name part is the target's start
    // For the target a(x), array_part is "a" and raw is "x", so open points at the opening
    // parenthesis and the second argument at the closing one. The returned subscript is owned here
    // and freed at the end on both outcomes.
    char* subscript = moxelElementSubscript(open, open + 1 + raw.size());
    moxelCallFrame* current = interp->callframe;
    // The lookup and the assignment below resolve names in the current frame, so the target's
    // frame stands in for it. Both ways out of this stretch must put the old frame back, or the
    // rest of the script would run in the wrong scope.
    interp->callframe = frame;
    int code = MOXEL_OK;
    // A missing element is created empty, so a script may link to it first and fill it later
    // through the link.
    if (!moxelDeref(interp, rq.target) && moxelAssignVar(interp, rq.target, "", 0) != MOXEL_OK) {
        // Restored before the report, so that the message is built with the caller's own frame in
        // place.
        interp->callframe = current;
        moxelReportError(interp, "%s: Can't create new parent var '%s' at level %i in %s\r\n", word, rq.target,
                         interp->level, moxelProcName(interp));
        code = MOXEL_ERROR;
    }
    interp->callframe = current;
    if (code == MOXEL_OK) {
        // The array may itself be a link in that frame, so it is followed to the real record. The
        // element is then fetched from the table as proof that the assignment really made an array
        // entry.
        moxelVar* array = moxelVarTarget(moxelFindVarInFrame(frame, array_name));
        char* element = nullptr;
        if (!array || array->type != VAR_ARRAY || !array->table || !array->table->get(subscript, &element)) {
            moxelReportError(interp, "%s: Variable '%s' not found (can't be created) at level %i in %s\r\n", word,
                             argv[1], interp->level, moxelProcName(interp));
            code = MOXEL_ERROR;
        } else {
            // The link cannot be named like an element: when the local name is absent, empty or
            // contains a parenthesis, the array's name is used. So upvar 1 a(x) makes a local
            // named a.
            const char* name = rq.local && *rq.local && !strchr(rq.local, '(') ? rq.local : array_name;
            moxelVar* link = moxelNewVarRecord(name, element, moxelFrameLevel(interp));
            if (!link) moxelOutOfMemory("the variable commands");
            link->subscript = moxelCopyText(subscript);
            link->parent = array;
            link->changed = 1;
            // Each link pushed is counted on the record it hangs from, as link_plain does too. A
            // change that adds another way to make links must keep this count in step.
            array->link_count++;
            moxelPushVar(interp->callframe, link);
        }
    }
    free(subscript);
    return code;
}

// Links a local name to a whole variable. The local name is checked first, then the frame, and a
// missing target is created only after both, so a refused request leaves no new variable behind.
int link_plain(moxelInterp* interp, char** argv, const UpvarRequest& rq, bool nocomplain) {
    const char* word = argv[0];
    moxelVar* existing = rq.local ? moxelFindVarInFrame(interp->callframe, rq.local) : nullptr;
    moxelCallFrame* frame = moxelFrameAtLevel(interp, rq.level);
    if (existing) {
        // Linking a name again to the record it already stands for changes nothing.
        moxelVar* target = frame ? moxelFindVarInFrame(frame, rq.target) : nullptr;
        // Both sides are followed to their final records before they are compared. This lets a
        // procedure run global x twice: on the second run the local x already ends at the global
        // x, and the command succeeds without a second link.
        if (target && moxelVarTarget(existing) == moxelVarTarget(target)) return MOXEL_OK;
        moxelReportError(interp, "%s: '%s' already exists at level %i in %s\r\n", word, rq.local, interp->level,
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!frame) {
        // The option turns only a missing frame into success, with no link made. A local name that
        // is already taken is still reported as an error.
        if (nocomplain) return MOXEL_OK;
        moxelReportError(interp, "%s: Variable '%s' not found at uplevel %i in %s\r\n", word, rq.target, rq.written,
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelVar* target = moxelFindVarInFrame(frame, rq.target);
    // The target is created empty in its own frame, so the link has a record to stand for and a
    // later write through it appears there.
    if (!target) {
        target = moxelNewVarRecord(rq.target, "", frame->level);
        if (!target) moxelOutOfMemory("the variable commands");
        moxelPushVar(frame, target);
    }
    // The new link hangs from the final record and not from another link, so passing a variable
    // down through several procedures does not build a longer chain at each step.
    moxelVar* end = moxelVarTarget(target);
    // The link reads and writes the target itself: no copy of its value (a long list would cost
    // a copy per global in every call).
    moxelVar* link = moxelNewVarRecord(rq.local ? rq.local : rq.target, nullptr, moxelFrameLevel(interp));
    if (!link) moxelOutOfMemory("the variable commands");
    link->parent = end;
    link->changed = 1;
    end->link_count++;
    moxelPushVar(interp->callframe, link);
    return MOXEL_OK;
}

}  // namespace

// Turns the accepted word forms into one UpvarRequest with an absolute level and a target without
// its "::", then chooses the link function by whether the target contains a parenthesis. The
// global and static commands come through here as well, with the level written as "@0".
int moxelCommandUpvar(moxelInterp* interp, int argc, char** argv, void*) {
    bool nocomplain = false;
    int counted = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') ++counted;
        else if (strcasecmp(argv[i], "-nocomplain") == 0) nocomplain = true;
    }
    if (counted < 1) return moxelWrongArgs(interp, argc, argv);
    int current = moxelFrameLevel(interp);
    UpvarRequest rq = {nullptr, nullptr, 0, 1};
    bool fixed_global = false;  // "::" already taken as level 0
    // A word with "@" is an absolute level and one without counts upward from the current frame.
    // At level 3, "@1" gives level 1 while "1" gives level 2.
    auto level_from = [&](const char* word) {
        if (word[0] == '@') {
            rq.written = level_number(word + 1);
            return rq.written;
        }
        rq.written = level_number(word);
        return current - rq.written;
    };
    if (counted == 1) {
        rq.target = argv[1];
        if (has_global_prefix(rq.target)) {
            rq.target += 2;
            rq.level = 0;
            fixed_global = true;
        } else {
            // With no level word the target is sought one frame up, in the caller.
            rq.level = current - 1;
        }
    } else if (counted == 2 && (argv[1][0] == '@' || (argv[1][0] >= '0' && argv[1][0] <= '9'))) {
        // Two words can mean a level and a target or a target and a local name. A first word
        // starting with "@" or a digit is read as the level, so upvar 1 x links x under its own
        // name while upvar x y links x as y. A target whose name starts with a digit needs the
        // three-word form.
        rq.level = level_from(argv[1]);
        rq.target = argv[2];
    } else if (counted == 2) {
        rq.target = argv[1];
        rq.local = argv[2];
        if (has_global_prefix(rq.target)) {
            rq.target += 2;
            rq.level = 0;
            fixed_global = true;
        } else {
            rq.level = current - 1;
        }
    } else {
        rq.level = level_from(argv[1]);
        rq.target = argv[2];
        rq.local = argv[3];
    }
    // Climbing past the top ends at the global frame: at level 1, a written 5 gives -4 and so
    // becomes 0.
    if (rq.level < 0) rq.level = 0;
    // Reached with "::" still in place only when the level was written out. The prefix then has to
    // agree with it: upvar @0 ::x y is accepted, while a level that comes to 2 is refused. The
    // test follows the clamp, so a level that climbs too far also agrees.
    if (!fixed_global && has_global_prefix(rq.target)) {
        if (rq.level != 0) {
            moxelReportError(interp,
                             "%s: Conflict between requested level %i and global var prefix '%s' at level %i in %s\r\n",
                             argv[0], rq.level, rq.target, interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        rq.target += 2;
    }
    // Catches an empty target, including a bare "::" whose prefix has just been taken off.
    if (!*rq.target) return moxelWrongArgs(interp, argc, argv);
    if (strchr(rq.target, '(')) return link_element(interp, argv, rq);
    return link_plain(interp, argv, rq, nocomplain);
}

// Each name is linked by a call of moxelCommandUpvar at level 0, so the creation of missing
// globals and the tolerance for a repeated declaration are those of link_plain.
int moxelCommandGlobal(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int names_end = argc;
    const char* value = nullptr;
    // The option is recognised only as the last word but one, and its value goes to each listed
    // name that is new: global a b -value 5 gives 5 to both when neither existed.
    if (argc >= 3 && strcasecmp(argv[argc - 2], "-value") == 0) {
        value = argv[argc - 1];
        names_end = argc - 2;
    }
    int code = MOXEL_OK;
    moxelCallFrame* root = root_of(interp);
    for (int i = 1; i < names_end; ++i) {
        const char* name = argv[i];
        const char* bare = has_global_prefix(name) ? name + 2 : name;
        // Asked before linking, because the link itself creates a missing global and the answer
        // would then be true for every name.
        bool existed = moxelFindVarInFrame(root, bare) != nullptr;
        const char* local = name;
        // The local name is what follows the last "::". For ns::x the target keeps its full name
        // and the local is x; a name without "::" is used whole.
        for (const char* p = name; (p = strstr(p, "::")) != nullptr; p += 2) local = p + 2;
        char word[] = "upvar";
        char at0[] = "@0";
        char* name_copy = moxelCopyText(name);
        char* local_copy = moxelCopyText(local);
        char* uv[5] = {word, at0, name_copy, local_copy, nullptr};
        code = moxelCommandUpvar(interp, 4, uv, nullptr);
        // The initial value goes through the new link (the local name), so it lands in the global.
        if (code == MOXEL_OK && value && *value && !existed) moxelSetVar(interp, *local ? local_copy : name_copy, value);
        free(name_copy);
        free(local_copy);
    }
    if (code == MOXEL_OK) {
        moxelSetResult(interp, "1", 0);
        return MOXEL_OK;
    }
    moxelReportError(interp, "%s: %s setting variable '%s' at level %i in %s\r\n", argv[0], "Error",
                     names_end > 1 ? argv[1] : "", interp->level, moxelProcName(interp));
    moxelSetResult(interp, "0", 0);
    return code;
}

// Keeps a procedure's variable alive between calls by storing it in the global frame as
// procedure::name and linking the local name to it. In a procedure called count, static n uses the
// global count::n. At level 0 there is no link and the variable itself is the static one.
int moxelCommandStatic(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelSetResult(interp, "0", 0);
    bool unset = false, nocomplain = false;
    const char* value = nullptr;
    for (int i = 2; i < argc; ++i) {
        // The first word that is neither option is the value, even when it starts with a dash, so
        // static n -5 gives an initial value of -5. Further words are ignored.
        if (strcmp(argv[i], "-unset") == 0) unset = true;
        else if (strcmp(argv[i], "-nocomplain") == 0) nocomplain = true;
        else if (!value) value = argv[i];
    }
    const char* name = argv[1];
    if (unset) {
        // Looks only in the current frame, so inside a procedure the static name must have been
        // linked during this call before it can be unset.
        moxelVar* record = moxelFindVarInFrame(interp->callframe, name);
        if (!record) {
            if (!nocomplain)
                moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], name,
                                 interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        moxelVar* target = moxelVarTarget(record);
        // Protection on the link or on the record behind it is enough to count as static; a plain
        // variable is refused so that this form cannot stand in for unset.
        if (!target->is_protected && !record->is_protected) {
            if (!nocomplain)
                moxelReportError(interp, "%s: Can't unset non-static variable '%s' at level %i in %s\r\n", argv[0],
                                 name, interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // The unset command refuses a protected record, so both marks have to be cleared before it
        // is run.
        target->is_protected = 0;
        record->is_protected = 0;
        int code = target->type == VAR_STACK ? run_command(interp, {"stack", "unset", name, "-nocomplain"})
                                             : run_command(interp, {"unset", name, "-nocomplain"});
        // A negative code is read as run_command not finding the command, and the record is then
        // removed directly.
        if (code < 0) code = moxelRemoveVarRecord(interp, interp->callframe, record) ? MOXEL_OK : MOXEL_ERROR;
        if (code != MOXEL_OK) {
            if (!nocomplain)
                moxelReportError(interp, "%s: Failed to unset '%s' at level %i in %s\r\n", argv[0], name,
                                 interp->level, moxelProcName(interp));
            return code;
        }
        return MOXEL_OK;
    }
    bool in_proc = moxelFrameLevel(interp) > 0;
    char* global_name = nullptr;
    if (in_proc) {
        append_dynamic(&global_name, moxelProcName(interp), 0);
        append_dynamic(&global_name, "::", 2);
        append_dynamic(&global_name, name, 0);
    } else {
        append_dynamic(&global_name, name, 0);
    }
    if (!global_name) moxelOutOfMemory("the variable commands");
    moxelCallFrame* root = root_of(interp);
    // Tells the first declaration from later ones. It must come before the upvar call, which
    // creates the global when it is missing.
    bool existed = moxelFindVarInFrame(root, global_name) != nullptr;
    int code = MOXEL_OK;
    if (in_proc) {
        char word[] = "upvar";
        char at0[] = "@0";
        char* local = moxelCopyText(name);
        char* uv[5] = {word, at0, global_name, local, nullptr};
        code = moxelCommandUpvar(interp, 4, uv, nullptr);
        free(local);
        if (code != MOXEL_OK) {
            free(global_name);
            return code;
        }
    }
    // The initial value is stored only on the first declaration. With static n 0 at the top of a
    // procedure, the first call sets n to 0, and later calls find the global and keep what the
    // procedure stored in it.
    if (!existed) {
        moxelAssignVar(interp, name, "", 1);
        if (value) code = moxelAssignVar(interp, name, value, 1);
    } else if (value) {
        // On a later declaration the value is not written; its presence only asks for a check that
        // the variable is still a plain one.
        moxelVar* var = moxelGetVar(interp, name, -1);
        if (var && var->type != VAR_AUTO) {
            if (!nocomplain)
                moxelReportError(interp, "%s: Can't assign to variable %s of type %s at level %i in %s\r\n", argv[0],
                                 name, moxelVarTypeName(var->type), interp->level, moxelProcName(interp));
            code = MOXEL_ERROR;
        }
    }
    moxelVar* global = moxelVarTarget(moxelFindVarInFrame(root, global_name));
    // Set on the global record and not on the link, so the protection outlasts the procedure's
    // frame. It is what makes unset and its -glob form refuse the variable.
    if (global) global->is_protected = 1;
    free(global_name);
    return code;
}

// Evaluates the last word with an ancestor frame as the current one, so variable names in the
// script resolve there. Without a level word the script runs in the global frame.
int moxelCommandUplevel(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2 || argc > 3) return moxelWrongArgs(interp, argc, argv);
    int current = moxelFrameLevel(interp);
    int target = 0;
    // At level 3, "1" gives level 2 and "@1" gives level 1; a negative outcome is raised to 0
    // below.
    if (argc == 3) target = argv[1][0] == '@' ? level_number(argv[1] + 1) : current - level_number(argv[1]);
    if (target < 0) target = 0;
    moxelCallFrame* saved = interp->callframe;
    moxelCallFrame* frame = saved;
    while (frame && frame->level != target && frame->parent) frame = frame->parent;
    // The walk only goes towards the root, so a level deeper than the current one is never met:
    // for "@9" at level 2 it stops at the root, whose level differs, and the command fails.
    if (!frame || frame->level != target) {
        interp->callframe = saved;
        moxelReportError(interp, "%s: Callframe %i not found at level %i in %s\r\n", argv[0], target, interp->level,
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    interp->callframe = frame;
    int code = moxelEval(interp, argv[argc - 1], 0);
    // The frame is put back whatever code the script gave, and that code is passed on unchanged.
    // Without this the caller would go on running in the ancestor's scope.
    interp->callframe = saved;
    return code;
}

// ---- unset -----------------------------------------------------------------------------------------

namespace {

// The switches hold for all the names of one command. Of the helpers, unset_plain does not consult
// nocase; it matters for array elements and for -glob patterns.
struct UnsetOptions {
    bool glob = false, nocomplain = false, allow_const = false, nocase = false;
};

// An element name ends the command: *code gets its code.
void unset_element(moxelInterp* interp, char** argv, const char* name, const std::string& array_part,
                   const std::string& raw, const UnsetOptions& opt, int* code) {
    const char* array_name = array_part.c_str();
    const char* open = name + array_part.size();  // the name part is the word's start
    char* subscript = moxelElementSubscript(open, open + 1 + raw.size());
    moxelVar* array = moxelGetVarGlob(interp, array_name, opt.nocase ? 1 : 0, -1);
    // A variable that is not an array yields no key, so it ends in the same "not unset" branch as
    // a missing element.
    const char* key = array && array->type == VAR_ARRAY ? table_key(array->table, subscript, opt.nocase) : nullptr;
    if (key && array->is_constant && !opt.allow_const) {
        if (!opt.nocomplain)
            moxelReportError(interp, "%s %s: Can't unset const '%s' (use -const) at level %i in %s\r\n", argv[0], name,
                             array_name, interp->level, moxelProcName(interp));
        // The result is "0" whenever the element stays, also under -nocomplain. That option
        // changes the message and the return code, so a script can still tell the outcome from the
        // result.
        moxelSetResult(interp, "0", 0);
        *code = opt.nocomplain ? MOXEL_OK : MOXEL_ERROR;
    } else if (key) {
        // The key may be the node's own string, which goes away with the entry, so erase is given
        // a copy that stays valid throughout.
        char* key_copy = moxelCopyText(key);
        array->table->erase(key_copy);
        free(key_copy);
        array->changed = 1;
        moxelSetResult(interp, "1", 0);
        *code = MOXEL_OK;
    } else {
        if (!opt.nocomplain)
            moxelReportError(interp, "%s: %s unsetting array element '%s' at level %i in %s\r\n", argv[0], "Error",
                             name, interp->level, moxelProcName(interp));
        moxelSetResult(interp, "0", 0);
        *code = opt.nocomplain ? MOXEL_OK : MOXEL_ERROR;
    }
    free(subscript);
}

// -glob: every matching record of the frame. Returns true when the command ends here (*code set).
bool unset_glob(moxelInterp* interp, char** argv, const char* pattern, const UnsetOptions& opt, int* code,
                bool* removed_any, bool* failed) {
    // Works on one frame: the current one, or the global one when the pattern starts with "::".
    // The pattern is compared without that prefix, since records carry bare names.
    moxelCallFrame* frame = interp->callframe;
    const char* bare = pattern;
    if (has_global_prefix(bare)) {
        bare += 2;
        frame = root_of(interp);
    }
    // The names are gathered as copies before anything is removed, because a removal changes the
    // list being walked and would leave the walk on a freed record.
    std::vector<char*> names;
    for (moxelVar* v = frame->vars; v; v = v->next)
        if (v->name && WildcardMatch(v->name, bare, opt.nocase ? 1 : 0)) names.push_back(moxelCopyText(v->name));
    bool ends = false;
    for (size_t k = 0; k < names.size() && !ends; ++k) {
        // One name can have more than one record in a frame, so removal repeats until the lookup
        // finds none. The bound ends the loop even if a removal should leave its record in place.
        for (int guard = 0; guard < 100000; ++guard) {
            moxelVar* record = moxelFindVarInFrame(frame, names[k]);
            if (!record) break;
            moxelVar* target = moxelVarTarget(record);
            // A constant ends the whole command, not just this name. Names after it are left
            // alone, while those removed before it stay removed.
            if (target->is_constant && !opt.allow_const) {
                moxelSetResult(interp, "0", 0);
                if (!opt.nocomplain)
                    moxelReportError(interp, "%s %s: Can't unset const '%s' (use -const) at level %i in %s\r\n",
                                     argv[0], pattern, names[k], interp->level, moxelProcName(interp));
                *code = opt.nocomplain ? MOXEL_OK : MOXEL_ERROR;
                ends = true;
                break;
            }
            // Constants are exempt here because they get this far only with -const, which thereby
            // overrides the protection too.
            if (target->is_protected && !target->is_constant) {
                moxelSetResult(interp, "", 0);
                if (!opt.nocomplain)
                    moxelReportError(interp, "%s: Static variable '%s' is protected at level %i in %s\r\n", argv[0],
                                     names[k], interp->level, moxelProcName(interp));
                *code = opt.nocomplain ? MOXEL_OK : MOXEL_ERROR;
                ends = true;
                break;
            }
            // Only an array held by this frame is refused. A link to an array passes on to the
            // removal below, which takes the link alone.
            if (!record->parent && record->type == VAR_ARRAY) {
                if (!opt.nocomplain) {
                    moxelReportError(interp, "%s: Can't unset array '%s' (use array unset) at level %i in %s\r\n",
                                     argv[0], names[k], interp->level, moxelProcName(interp));
                    *failed = true;
                }
                break;
            }
            if (record->parent || record->type == VAR_AUTO || record->type == VAR_POINTER) {
                moxelRemoveVarRecord(interp, frame, record);
                *removed_any = true;
                // Goes back to look the name up again, since the record just handled is gone.
                continue;
            }
            break;  // other types are passed over
        }
    }
    for (char* n : names) free(n);
    return ends;
}

// One plain name: true when it was removed.
bool unset_plain(moxelInterp* interp, char** argv, const char* name, const UnsetOptions& opt, int* code_end,
                 bool* ends) {
    moxelCallFrame* frame = interp->callframe;
    const char* bare = name;
    if (has_global_prefix(bare)) {
        bare += 2;
        frame = root_of(interp);
    }
    // A bare "::" leaves an empty name, which is treated as not found without a lookup.
    moxelVar* record = *bare ? moxelFindVarInFrame(frame, bare) : nullptr;
    if (!record) {
        if (!opt.nocomplain)
            moxelReportError(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], name, interp->level,
                             moxelProcName(interp));
        return false;
    }
    moxelVar* target = moxelVarTarget(record);
    // The checks look at the record behind a link, so a constant or static variable also guards
    // the links that lead to it.
    if (target->is_constant && !opt.allow_const) {
        if (!opt.nocomplain) {
            moxelReportError(interp, "%s %s: Can't unset const '%s' (use -const) at level %i in %s\r\n", argv[0], name,
                             name, interp->level, moxelProcName(interp));
            moxelSetResult(interp, "0", 0);
        }
        return false;
    }
    // A constant that reaches this line was allowed by -const, and the exemption lets it go even
    // when it is protected as well.
    if (target->is_protected && !target->is_constant) {
        if (!opt.nocomplain) {
            moxelReportError(interp, "%s: Static variable '%s' is protected at level %i in %s\r\n", argv[0], name,
                             interp->level, moxelProcName(interp));
            moxelSetResult(interp, "0", 0);
        }
        return false;
    }
    // A link goes alone; what it stands for stays.
    if (record->parent) return moxelRemoveVarRecord(interp, frame, record) != 0;
    switch (record->type) {
        case VAR_STRUCT: return moxelUnsetStruct(interp, name, 0) == 0;
        case VAR_FIELD:
            // A field ends the command at once: the caller sees ends set and returns the error
            // code, even under -nocomplain, without handling the remaining names.
            moxelSetErrorCode(interp, 6, nullptr);
            *code_end = MOXEL_ERROR;
            *ends = true;
            return false;
        case VAR_ARRAY: {
            // Arrays are handed to the array command, with -nocomplain passed on. Direct removal
            // of the record is the fallback when no such command is registered.
            int code = opt.nocomplain ? run_command(interp, {"array", "unset", name, "-nocomplain"})
                                      : run_command(interp, {"array", "unset", name});
            if (code < 0) code = moxelRemoveVarRecord(interp, frame, record) ? MOXEL_OK : MOXEL_ERROR;
            if (code != MOXEL_OK) {
                moxelReportError(interp, "%s: Failed to unset array '%s' at level %i in %s\r\n", argv[0], name,
                                 interp->level, moxelProcName(interp));
                moxelSetResult(interp, "0", 0);
                return false;
            }
            // The array command may leave the record; it goes here in any case.
            record = moxelFindVarInFrame(frame, bare);
            // The record was looked up again because the array command may have freed the one held
            // before. The type test keeps this from removing something other than the array.
            if (record && record->type == VAR_ARRAY) moxelRemoveVarRecord(interp, frame, record);
            return true;
        }
        case VAR_AUTO:
        case VAR_POINTER:
        case VAR_DICTIONARY: return moxelRemoveVarRecord(interp, frame, record) != 0;
        default:
            // Unlike a field, an unknown type does not stop the command. The remaining names are
            // still handled, and the stored code makes the command fail at the end even with
            // -nocomplain.
            moxelReportError(interp, "%s: Unhandled var type '%s' for '%s' at level %i in %s\r\n", argv[0],
                             moxelVarTypeName(record->type), name, interp->level, moxelProcName(interp));
            *code_end = MOXEL_ERROR;
            return false;
    }
}

}  // namespace

// Reads the switches in a first pass and handles the names in a second, so a switch placed after
// the names still applies to all of them. Plain names and patterns are worked through in order,
// and failures are gathered and judged once at the end.
int moxelCommandUnset(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    UnsetOptions opt;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-glob") == 0) opt.glob = true;
        else if (strcmp(argv[i], "-nocomplain") == 0) opt.nocomplain = true;
        else if (strcmp(argv[i], "-const") == 0) opt.allow_const = true;
        else if (strcmp(argv[i], "-nocase") == 0) opt.nocase = true;
    }
    bool failed = false, removed_any = false;
    int code_end = MOXEL_OK;
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        // Any word with a leading dash is passed over, known switch or not, so a variable whose
        // name starts with a dash cannot be named this way.
        if (name[0] == '-') continue;
        std::string array_part, raw;
        if (moxelSplitElementMatchedOrToEnd(name, &array_part, &raw)) {
            int code = MOXEL_OK;
            // An element name finishes the command with its own result and code, so words that
            // follow it are not handled.
            unset_element(interp, argv, name, array_part, raw, opt, &code);
            return code;
        }
        if (opt.glob) {
            int code = MOXEL_OK;
            if (unset_glob(interp, argv, name, opt, &code, &removed_any, &failed)) return code;
            continue;
        }
        bool ends = false;
        if (!unset_plain(interp, argv, name, opt, &code_end, &ends)) failed = true;
        if (ends) return code_end;
    }
    // With -glob, having removed something outweighs an array that had to be passed over. For
    // plain names a single failure makes the result "0", though the other names have already been
    // removed.
    if (!opt.nocomplain && failed && !(opt.glob && removed_any)) {
        moxelSetResult(interp, "0", 0);
        return MOXEL_ERROR;
    }
    // Reached with an error code under -nocomplain, when a variable of an unhandled type was met.
    if (code_end != MOXEL_OK) return code_end;
    moxelSetResult(interp, "1", 0);
    return MOXEL_OK;
}

// ---- append ------------------------------------------------------------------------------------------

namespace {

// have + the lengths of argv[from..to-1]; SIZE_MAX when the sum overflows.
size_t appended_length(size_t have, char** argv, int from, int to) {
    // Returning SIZE_MAX on overflow gives the size check a huge number to judge, where a wrapped
    // sum would look like a small, acceptable length.
    size_t total = have;
    for (int i = from; i < to; ++i)
        if (__builtin_add_overflow(total, strlen(argv[i]), &total)) return SIZE_MAX;
    return total;
}

}  // namespace

// Has the form of a table row's borrow rule. Accepting uncopied words obliges moxelCommandAppend
// to deal with a word that points into the very variable it is about to grow.
bool moxelAppendTakesLentValues(int argc, char**) { return argc >= 3; }

int moxelCommandAppend(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int last = argc;
    bool give_back = false;
    // Recognised only as the last word. With append v -return nothing is appended: the value is
    // returned as it is, and a missing v is created empty.
    if (strcmp(argv[argc - 1], "-return") == 0) {
        give_back = true;
        --last;
    }
    const char* name = argv[1];
    if (strchr(name, '(')) {
        std::string array_part, raw;
        if (!moxelSplitElementToFirstClose(name, &array_part, &raw)) {
            moxelReportError(interp, "%s: Exception at level %i in %s\r\n", argv[0], interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        const char* array_name = array_part.c_str();
        moxelVar* array = moxelGetVar(interp, array_name, -1);
        int code = MOXEL_OK;
        // The array name must already belong to a variable, either a plain one or an array; a
        // missing one is an error here, unlike on the plain path below, which creates it.
        if (!array || (array->type != VAR_AUTO && array->type != VAR_ARRAY)) {
            moxelReportError(interp, "%s: Variable '%s' can't store an array at level %i in %s\r\n", argv[0],
                             array_name, interp->level, moxelProcName(interp));
            code = MOXEL_ERROR;
        } else if (array->is_constant) {
            moxelReportError(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n", argv[0],
                             array_name, "const", interp->level, moxelProcName(interp));
            code = MOXEL_ERROR;
        } else {
            const char* open = name + array_part.size();  // the name part is the word's start
            char* subscript = moxelElementSubscript(open, open + 1 + raw.size());
            char* element = nullptr;
            if (!moxelGetArrayElement(interp, array_name, subscript, &element, 0)) {
                code = MOXEL_ERROR;
            } else if (!moxelCheckValueSize(interp, appended_length(strlen(element), argv, 2, last), argv[0])) {
                code = MOXEL_ERROR;
            } else {
                // The new text is built aside and stored in one step. The old element stays intact
                // while the words are read, which matters when one of them is the element's own
                // text.
                char* text = moxelCopyText(element);
                for (int i = 2; i < last; ++i)
                    if (!append_dynamic(&text, argv[i], 0)) moxelOutOfMemory("the variable commands");
                code = moxelSetArrayElement(interp, array_name, subscript, text, 0, 0, 0);
                moxelVar* after = moxelGetVar(interp, array_name, -1);
                // Storing the element may have put its text elsewhere, so links that hang from the
                // array are brought up to date.
                if (after) moxelRefreshLinks(after);
                moxelSetResult(interp, give_back && code == MOXEL_OK ? text : "", 0);
                free(text);
            }
            free(subscript);
        }
        return code;
    }
    moxelVar* var = moxelGetVar(interp, name, -1);
    // The whole value is checked before anything changes (a new variable is not even created).
    size_t have = 0;
    // A positive size is the exact length of a binary value, which may hold NUL bytes; otherwise
    // the length is that of the text. This number is also the offset where the new words begin.
    if (var && var->value) have = var->size > 0 ? static_cast<size_t>(var->size) : moxelVarTextLength(var);
    size_t total = appended_length(have, argv, 2, last);
    if (!moxelCheckValueSize(interp, total, argv[0])) return MOXEL_ERROR;
    if (!var) {
        if (moxelSetVar(interp, name, "")) {
            moxelSetResult(interp, "", 0);
            return MOXEL_ERROR;
        }
        // Looked up again because the variable did not exist when var was first set; the code
        // below works directly on its value block.
        var = moxelGetVar(interp, name, -1);
        if (!var) {
            moxelSetResult(interp, "", 0);
            return MOXEL_ERROR;
        }
    }
    // The append writes straight into the value block, so anything but a plain, changeable
    // variable that is not a pointer is refused first.
    if (var->is_constant || var->type != VAR_AUTO || var->is_pointer) {
        moxelReportError(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n", argv[0],
                         name, var->is_constant ? "const" : moxelVarTypeName(var->type), interp->level, moxelProcName(interp));
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, "", 0);
    // A word that is this variable's own text (append v $v) is copied before the block moves.
    for (int i = 2; i < last && var->value; ++i)
        if (argv[i] >= var->value && argv[i] < var->value + malloc_usable_size(var->value)) moxelOwnWord(argv, i);
    // Grow geometrically: a text built by appending costs O(n) in copies, not O(n^2).
    char* grown = var->value;
    // The extra byte is for the closing NUL. The block's real size is asked of the allocator, so
    // no separate capacity has to be stored and many appends need no reallocation.
    if (!grown || total + 1 > malloc_usable_size(grown)) {
        // The new block is half as large again as the old length, with 64 bytes as the least for
        // short values, or just what is needed if that is more. With 100 bytes held and 10 added,
        // 111 are needed and 150 are requested; with 10 held and 5 added, 64 are.
        size_t cap = std::max(total + 1, have < 64 ? size_t{64} : have + have / 2);
        if (cap > g_moxel_value_limit + 1) cap = total + 1;  // near the limit: no room to spare
        grown = static_cast<char*>(realloc(var->value, cap));
        if (!grown) moxelOutOfMemory("the variable commands");
        var->value = grown;
    }
    // Writing starts at the known length and not at the first NUL, so a binary value keeps its
    // whole content. Each appended word counts only up to its own NUL.
    size_t at = have;
    for (int i = 2; i < last; ++i) {
        size_t n = strlen(argv[i]);
        memcpy(grown + at, argv[i], n);
        at += n;
    }
    grown[at] = '\0';
    // The stored size changes only for a value that already had one; a text keeps its non-positive
    // size and has its length noted below.
    if (var->size > 0) var->size = static_cast<int>(total);
    // The block may have moved in realloc, so links that share it must be pointed at the new one
    // before anything reads through them.
    moxelRefreshLinks(var);
    // Noting the length here spares the next append from measuring the whole text again, without
    // which repeated appends would still cost a full scan each.
    if (var->size <= 0) moxelVarKnowTextLength(var, total);
    if (give_back) moxelSetResultText(interp, var->value, total);
    return MOXEL_OK;
}

// ---- set ---------------------------------------------------------------------------------------------

namespace {

// Makes the named variable an empty dictionary. 0 done, 1 failed (reported).
int empty_dictionary(moxelInterp* interp, const char* word, const char* name) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) {
        // A new variable is first made as ordinary text and then converted below, so both cases
        // share the code that installs the table.
        if (moxelSetVar(interp, name, "<dict>")) return 1;
    } else if (var->is_constant || (var->type != VAR_AUTO && var->type != VAR_DICTIONARY) || var->subscript) {
        moxelReportError(interp, "%s: Failed to clear dictionary '%s' at level %i in %s\r\n", word, name, interp->level,
                         moxelProcName(interp));
        return 1;
    }
    var = moxelGetVar(interp, name, -1);
    if (!var) {
        moxelReportError(interp, "%s: Failed to create dictionary '%s' at level %i in %s\r\n", word, name,
                         interp->level, moxelProcName(interp));
        return 1;
    }
    // An existing dictionary keeps its table object and only loses its entries; a plain variable
    // gets a new table.
    if (var->type == VAR_DICTIONARY && var->table) {
        var->table->clear();
    } else {
        delete var->table;
        var->table = new hash_table(50, 0);
    }
    free(var->value);
    var->value = moxelCopyText("<dict>");
    // The 6 is the length of "<dict>", the text that stands as the value while the pairs live in
    // the table. The two must be changed together.
    moxelVarKnowTextLength(var, 6);
    var->type = VAR_DICTIONARY;
    var->size = 0;
    var->changed = 1;
    return 0;
}

int set_dictionary(moxelInterp* interp, char** argv) {
    const char* name = argv[1];
    const char* value = argv[2];
    // The tag is used up here, before other commands run, so it cannot be taken as describing a
    // later value.
    interp->result_type = 0;
    // An empty value, written as nothing or as {}, clears the dictionary without a call to the
    // list splitter.
    if (!*value || strcmp(value, "{}") == 0) return empty_dictionary(interp, argv[0], name) ? MOXEL_ERROR : MOXEL_OK;
    char** items = nullptr;
    int n = g_eval_hooks.split_list ? g_eval_hooks.split_list(value, &items, 0) : 0;
    int code = MOXEL_OK;
    // The pairs are checked before the variable changes, so a refused value leaves it as it was.
    if (n % 2 == 0 && empty_dictionary(interp, argv[0], name)) {
        code = MOXEL_ERROR;
    } else if (n % 2) {
        // An odd count often means that a name was given where its value was meant, so a value
        // that names an existing variable gets a message of its own. Three items, for instance,
        // end here with the variable untouched.
        if (moxelVarExists(interp, value))
            moxelReportError(interp, "%s: Received varname '%s', expected dict list rvalue at level %i in %s\r\n",
                             argv[0], value, interp->level, moxelProcName(interp));
        else
            moxelReportError(interp, "%s: Mismatched dictionary pairs in '%s' (%li found, expected 2) at level %i in %s\r\n",
                             argv[0], name, static_cast<long>(n), interp->level, moxelProcName(interp));
        code = MOXEL_ERROR;
    } else {
        // Stops at the first pair that fails. The variable was emptied before the loop, so it then
        // holds just the pairs stored up to that point.
        for (int k = 0; k + 1 < n && code == MOXEL_OK; k += 2) {
            int c = run_command(interp, {"dict", "set", name, items[k], items[k + 1]});
            // Without a registered dict command the pair goes straight into the table that
            // empty_dictionary has prepared.
            if (c < 0) {
                moxelVar* var = moxelGetVar(interp, name, -1);
                c = var && var->table && var->table->set(items[k], items[k + 1]) ? MOXEL_OK : MOXEL_ERROR;
            }
            code = c;
        }
    }
    free_string_array(&items, n);
    return code;
}

// A value word holding NUL bytes (a binary variable's value, a bracket's binary result) goes into
// a plain variable whole, as a binary value: true when so stored.
bool set_binary_word(moxelInterp* interp, const char* name, char** argv) {
    size_t n = moxelWordLength(argv, 2);
    // Only a word longer than its text up to the first NUL is binary: five bytes with a NUL in
    // third place have a text length of 2 and qualify. An unknown length, one beyond the range of
    // int, or an element name returns false, and the caller goes on with the ordinary assignment.
    if (n == SIZE_MAX || n <= strlen(argv[2]) || n > 0x7fffffffu || strchr(name, '(')) return false;
    moxelVar* var = moxelGetVar(interp, name, -1);
    // An existing variable must be a plain one and not a link, pointer or constant; for the others
    // the ordinary assignment decides what happens.
    if (var && (var->type != VAR_AUTO || var->is_pointer || var->is_constant || var->parent)) return false;
    if (moxelSetVarBinary(interp, name, argv[2], static_cast<int>(n)) != 0) return false;
    moxelSetResult(interp, argv[2], static_cast<int>(n));
    return true;
}

// Whether writing the element that name (with a subscript) names leaves variable from as it is:
// from is no link and the array is another plain variable (or a new one).
bool element_write_spares(moxelInterp* interp, const char* name, const moxelVar* from) {
    if (from->parent) return false;
    // The name must contain a parenthesis, which the caller tests first; without one the
    // subtraction below would have no meaning.
    const char* open = strchr(name, '(');
    char* array_name = moxelCopyText(name, static_cast<size_t>(open - name));
    const moxelVar* array = moxelGetVar(interp, array_name, -1);
    free(array_name);
    // A new array cannot disturb the source. An existing one does so when it is the source itself,
    // and a link is counted as doing so because it may lead back to it.
    return !array || (array != from && !array->parent);
}

}  // namespace

// Only the form with a value can take it uncopied; moxelCommandSet then makes its own copy in the
// cases where the write could disturb the source.
bool moxelSetTakesLentValue(int argc, char**) { return argc == 3; }

// Tries the special kinds of value first, a tagged dictionary and then a binary word, and leaves
// the rest to moxelAssignVarFrom. The order matters because ordinary assignment would treat both
// as text.
int moxelCommandSet(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2 || argc > 3) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    // A lone dash as the name discards the value: nothing is assigned and the result stays as it
    // was.
    if (strcmp(name, "-") == 0) return MOXEL_OK;
    if (!*name) {
        moxelReportError(interp, "%s: Variable name is empty at level %i in %s\r\n", "set", interp->level,
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // A value that is another variable's own text is copied where the write could change that
    // variable before the value is read.
    moxelVar* from = argc == 3 ? moxelWordSource(argv, 2) : nullptr;
    // A tagged value is copied because set_dictionary empties its target before it stores the
    // pairs, and the target may be the source.
    if (from && (interp->result_type == VAR_DICTIONARY || (strchr(name, '(') && !element_write_spares(interp, name, from)))) {
        moxelOwnWord(argv, 2);
        // Once the word is a private copy it no longer belongs to a variable, so the assignment
        // must not be told of a source.
        from = nullptr;
    }
    // The tag counts only for the value that the bracket just run left: a tag standing from an
    // earlier command (dict create as a command of its own) says nothing about this value.
    if (argc == 3 && interp->result_type == VAR_DICTIONARY) {
        // The tag is believed only if the result text equals the value word. A match leads to the
        // dictionary path; otherwise the stale tag is cleared so that it cannot affect a later
        // command.
        if (interp->result && strcmp(interp->result, argv[2]) == 0) return set_dictionary(interp, argv);
        interp->result_type = 0;
    }
    if (argc == 3 && set_binary_word(interp, name, argv)) return MOXEL_OK;
    return moxelAssignVarFrom(interp, name, argc == 3 ? argv[2] : nullptr, 1, from);
}

int moxelCommandSetResult(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelSetResult(interp, argv[1], 0);
    return MOXEL_OK;
}
