// Procedures and the commands around them.
#include "core/procs.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/removal.h"
#include "lib/system.h"
#include "core/list_text.h"
#include "core/compile.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/parse_cache.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Works on a half-filled array too: parse_formals gets zeroed records from calloc, so an item not
// reached or left empty holds NULL pointers, which free accepts. count must be the length of the
// whole array, not the number of named items.
void free_formals(moxelFormal* formals, int count) {
    if (!formals) return;
    for (int i = 0; i < count; ++i) {
        free(formals[i].name);
        free(formals[i].default_value);
    }
    free(formals);
}

// Removes one pair of enclosing double quotes from a heap text, in place.
void strip_quotes(char* text) {
    // The length test keeps a lone quote from counting as both ends. For "ab" with its quotes n is
    // 4: two bytes move down and the terminator lands at index 2. Quotes nested inside the outer
    // pair stay.
    size_t n = strlen(text);
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        memmove(text, text + 1, n - 2);
        text[n - 2] = '\0';
    }
}

// Reads a formal list; 0 with the records, 1 after a report (bad item) or a failed default.
int parse_formals(moxelInterp* interp, const char* command, const char* arglist, moxelFormal** out, int* count) {
    *out = nullptr;
    *count = 0;
    char** items = nullptr;
    int n = moxelSplitList(arglist, &items, 0);
    // With no items the NULL and 0 set above stand, which means a procedure without formals rather
    // than an error.
    if (n <= 0) return 0;
    // Zeroed on purpose: an empty item keeps parts 0 and a NULL name, which later loops skip, and
    // an early stop can hand the whole array to free_formals.
    moxelFormal* formals = static_cast<moxelFormal*>(calloc(static_cast<size_t>(n), sizeof(moxelFormal)));
    if (!formals) moxelOutOfMemory("proc");
    int code = 0;
    for (int i = 0; i < n && code == 0; ++i) {
        // The literal stands in for a missing item. Its length is 0, so the trimming loop does not
        // write to it.
        char* item = items[i] ? items[i] : const_cast<char*>("");
        size_t len = strlen(item);
        while (len > 0 && (item[len - 1] == ' ' || item[len - 1] == '\t')) item[--len] = '\0';
        // Each item is a list itself: {a {b 5}} splits into "a" and "b 5", and the second splits
        // again into the name b and the default 5. No parts leaves the record zeroed, and three or
        // more are refused.
        char** parts = nullptr;
        int np = moxelSplitList(item, &parts, 0);
        if (np > 2) {
            moxelReportError(interp, "%s: Invalid argument '%s' at level %i in %s\r\n", command, item,
                             moxelFrameLevel(interp), moxelProcName(interp));
            code = MOXEL_ERROR;
        } else if (np > 0) {
            moxelFormal& f = formals[i];
            f.parts = np;
            f.name = moxelCopyText(parts[0]);
            strip_quotes(f.name);
            if (np == 2) {
                char* def = moxelCopyText(parts[1]);
                strip_quotes(def);
                // Three spellings of an empty default end up as an empty text without going
                // through moxelSubst. The text is still stored, so a formal with an empty default
                // differs from one without a default, whose pointer stays NULL.
                if (def[0] == '\0' || strcmp(def, "{}") == 0 || strcmp(def, "\"\"") == 0) {
                    def[0] = '\0';
                    f.default_value = def;
                } else {
                    // Computed once, now: brackets and backslashes, never variables.
                    f.default_value = moxelSubst(interp, def, 0, 1, 1);
                    // The record keeps the substituted text, so the source copy goes on success
                    // and failure alike. A NULL from the substitution sets code, which ends the
                    // loop.
                    free(def);
                    if (!f.default_value) code = MOXEL_ERROR;
                }
            }
        }
        free_string_array(&parts, np);
    }
    free_string_array(&items, n);
    // On failure the out parameters still hold NULL and 0, so the caller has nothing to free.
    if (code != 0) {
        free_formals(formals, n);
        return code;
    }
    *out = formals;
    *count = n;
    return 0;
}

// The result as a heap copy (NULL when empty).
char* keep_result(moxelInterp* interp) {
    // The caller owns the copy and must read NULL as an empty result, as apply does when it puts
    // the result back.
    if (!interp->result || !interp->result[0]) return nullptr;
    return moxelCopyText(interp->result);
}

// Runs one command given as words, without reading them again: the command's handler when there
// is one, else the unknown-word path of the evaluator (external program or `unknown`).
int run_words(moxelInterp* interp, int argc, char** argv) {
    moxelCmd* cmd = moxelGetCommand(interp, argv[0]);
    moxelFrameWords lent(interp);
    int code;
    ++interp->command_counter;
    if (cmd) {
        // Handler and privdata are read out before the call, because the command may remove or
        // replace itself while it runs. cmd is not touched afterwards.
        moxelCmdHandler handler = cmd->handler;
        void* priv = cmd->privdata;
        lent.lend(argc, argv);
        interp->result_type = 0;
        code = handler(interp, argc, argv, priv);
    } else if (g_autoexec && g_eval_hooks.exec_handler) {
        // External execution comes before `unknown`: that command is looked up only while
        // g_autoexec is off.
        code = g_eval_hooks.exec_handler(interp, argc, argv, nullptr);
    } else if (moxelCmd* unknown = g_autoexec ? nullptr : moxelGetCommand(interp, "unknown")) {
        moxelCmdHandler handler = unknown->handler;
        void* priv = unknown->privdata;
        // Two slots more than argc: one for the leading "unknown" and one for the closing NULL.
        // With argc 2 the array holds unknown, argv[0], argv[1], NULL.
        char** words = static_cast<char**>(malloc(sizeof(char*) * static_cast<size_t>(argc + 2)));
        if (!words) moxelOutOfMemory("pipe");
        char name[] = "unknown";
        words[0] = name;
        memcpy(words + 1, argv, sizeof(char*) * static_cast<size_t>(argc));
        words[argc + 1] = nullptr;
        code = handler(interp, argc + 1, words, priv);
        // Only the pointer array is freed; the words in it still belong to the caller.
        free(words);
    } else {
        moxelReportError(interp, "eval: Command or proc '%.50s' was not found at level %i in %s (autoexec is OFF)\r\n",
                         argv[0], interp->level, moxelProcName(interp));
        code = MOXEL_ERROR;
    }
    return code;
}

// Drops the frame a call opened. Frames the body left above it go first; when the body left an
// ancestor current, that one stays current.
void drop_own_frame(moxelInterp* interp, moxelCallFrame* frame) {
    // Walks the parent links from the current frame to learn whether the call's own frame is still
    // on the active chain. That decides between unwinding down to it and taking it out from the
    // side.
    bool in_chain = interp->callframe == frame;
    for (moxelCallFrame* f = interp->callframe; f && !in_chain; f = f->parent) in_chain = f == frame;
    if (in_chain) {
        while (interp->callframe != frame) moxelDropCallFrame(interp);
        moxelDropCallFrame(interp);
        return;
    }
    // The body left an ancestor current, so the walk did not meet the frame. moxelDropCallFrame
    // takes no frame argument and works on the current one, so the frame is made current just for
    // the drop. If A called B and B's body left A current, B goes and A is current again.
    moxelCallFrame* current = interp->callframe;
    interp->callframe = frame;
    moxelDropCallFrame(interp);
    interp->callframe = current;
}

// The position of a word is its numeric code: moxelReturnCodeValue returns the index, so "break"
// gives 3. Reordering or inserting words changes what return -code yields, and the loop there
// counts to the same 9.
const char* const code_words[9] = {"ok", "error", "return", "break", "continue", "exit", "stop", "goto", "defined"};

}  // namespace

// ---- The record -------------------------------------------------------------------------------------

moxelProc* moxelNewProc(const char* arglist, const char* body, int formal_count, moxelFormal* formals) {
    // Copies arglist and body but takes over the formals array, which moxelReleaseProc later
    // frees. When NULL comes back the formals are still the caller's.
    moxelProc* proc = static_cast<moxelProc*>(calloc(1, sizeof(moxelProc)));
    if (!proc) return nullptr;
    proc->arglist = moxelCopyText(arglist);
    proc->body = moxelCopyText(body);
    proc->formal_count = formal_count;
    proc->formals = formals;
    // Starts true and is cleared by the first name that rules direct binding out; nothing sets it
    // back.
    proc->binds_directly = true;
    const moxelFormal* last = nullptr;
    for (int i = 0; i < formal_count; ++i) {
        moxelFormal& f = formals[i];
        f.name_len = f.name ? strlen(f.name) : 0;
        f.default_len = f.default_value ? strlen(f.default_value) : 0;
        // Empty items count in formal_count but not in named_count, so they use up no word of a
        // call.
        if (!f.name || !f.name[0]) continue;
        ++proc->named_count;
        last = &f;
        // A "::" name binds a global, and a name given twice binds the first one again.
        if (f.name[0] == ':' && f.name[1] == ':') proc->binds_directly = false;
        // In {a b a} the third name matches the first, so calls of this procedure go through
        // moxelSetVar, where the later value replaces the earlier one.
        for (int j = 0; j < i; ++j)
            if (formals[j].name && strcmp(formals[j].name, f.name) == 0) proc->binds_directly = false;
    }
    // Only the last named formal counts. In {args x} the name args is an ordinary formal, while an
    // empty item after args does not take its role away.
    proc->args_last = last && strcmp(last->name, "args") == 0;
    const char* names[MOXEL_FRAME_SLOTS];
    int named = 0;
    for (int i = 0; i < formal_count && named < MOXEL_FRAME_SLOTS; ++i)
        if (formals[i].name && formals[i].name[0] && formals[i].name[0] != ':') names[named++] = formals[i].name;
    proc->layout = moxelNewVarLayout(names, named);
    // The first share belongs to whoever built the record. moxelCommandProc passes it to the
    // command table, or gives it back when registration fails.
    proc->refs = 1;
    return proc;
}

void moxelRetainProc(moxelProc* proc) {
    if (proc) ++proc->refs;
}

// Takes void* to fit the free_proc hook. An installed procedure has one share and a running call
// adds a second; if the body removes the procedure, the count falls to 1 and the record lives
// until the call ends.
void moxelReleaseProc(void* record) {
    moxelProc* proc = static_cast<moxelProc*>(record);
    if (!proc || --proc->refs > 0) return;
    moxelParseRelease(proc->parsed_body);
    moxelFreeVarLayout(proc->layout);
    free(proc->arglist);
    free(proc->body);
    free_formals(proc->formals, proc->formal_count);
    free(proc);
}

// With this hook, dropping a procedure from the command table gives back one share instead of
// freeing a record that a running call still uses.
void moxelInstallProcHooks() { g_interp_hooks.free_proc = moxelReleaseProc; }

// ---- The call ---------------------------------------------------------------------------------------

int moxelCallProc(moxelInterp* interp, int argc, char** argv, void* privdata) {
    moxelProc* proc = static_cast<moxelProc*>(privdata);
    // Used in messages and as the frame's procedure name, so it must not be NULL.
    const char* name = argc > 0 && argv && argv[0] ? argv[0] : "";
    if (!proc) {
        moxelReportError(interp, "proc: NULL pointer in pd at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The refusals up to here come before the record is retained and the frame opened, so they
    // have nothing to undo. A call from level 999 still passes; one from level 1000 is refused.
    if (moxelFrameLevel(interp) >= MOXEL_MAX_PROC_LEVEL) {
        moxelReportError(interp, "Stack overflow in proc '%s' at level %li (check recursion) in %s\r\n", name,
                         static_cast<long>(moxelFrameLevel(interp)), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (proc->formal_count > 0 && !proc->formals) {
        moxelReportError(interp, "proc '%s' argument list '%s' is invalid at level %i in %s\r\n", name,
                         proc->arglist ? proc->arglist : "", moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The record outlives this activation even when the procedure removes itself.
    moxelRetainProc(proc);
    moxelCallFrame* frame = moxelPushCallFrame(interp, nullptr);
    if (!frame) moxelOutOfMemory("moxelCallProc");
    // The frame borrows the caller's words without copying them, so argv has to stay valid until
    // the frame is dropped.
    frame->argc = argc;
    frame->argv = argv;
    if (g_moxel_compile) frame->layout = proc->layout;

    // k numbers the named formals and is also the index of the word each one takes: argv[0] is the
    // procedure's name, so the first named formal reads argv[1] and binds as number 0 (k - 1).
    // Empty items do not advance it.
    int k = 0;
    for (int i = 0; i < proc->formal_count; ++i) {
        const moxelFormal& f = proc->formals[i];
        if (!f.name || !f.name[0]) continue;
        ++k;
        char* joined = nullptr;
        const char* value;
        size_t len;
        // Too few words is no error: the formal takes its default, or an empty text. Surplus words
        // without a final args are bound to no formal and remain reachable only through the
        // frame's argv.
        if (k >= argc) {
            value = f.default_value ? f.default_value : "";
            len = f.default_len;
        } else if (k != proc->named_count || !proc->args_last || argc - k == 1) {
            // One word left for "args" is taken unchanged, as the other formals take theirs.
            value = argv[k] ? argv[k] : "";
            len = strlen(value);
        } else {
            // Two or more words left: the rest as one list.
            joined = moxelMakeList(argv + k, argc - k, 0);
            value = joined ? joined : "";
            len = strlen(value);
        }
        // The two binders report in opposite senses: moxelBindLocal yields true on success,
        // moxelSetVar a nonzero code on failure. The negation brings both to "refused".
        int refused = proc->binds_directly ? !moxelBindLocal(frame, f.name, f.name_len, value, len, k - 1)
                                           : moxelSetVar(interp, f.name, value);
        // value may point into joined, so this must follow the binding, and value is not read
        // after it.
        free(joined);
        if (refused) {
            moxelReportError(interp, "proc '%s' Failed to set variable '%s' at level %i in %s\r\n", name, f.name,
                             moxelFrameLevel(interp), moxelProcName(interp));
            moxelReportError(interp, "proc: Exception calling '%s' at level %i in %s\r\n", name, moxelFrameLevel(interp),
                             moxelProcName(interp));
            // No body has run, so the new frame is dropped directly, without the search in
            // drop_own_frame. Frame and share both have to go on this path as well.
            moxelSetResult(interp, "", 0);
            moxelDropCallFrame(interp);
            moxelReleaseProc(proc);
            return MOXEL_ERROR;
        }
    }

    // The command word stays as it is for the whole call (the caller's words).
    moxelLendFrameProcName(frame, name);
    // The body's parsed form stays with the record: no lookup of the text on each call.
    if (proc->body && proc->body[0] && !proc->parsed_body)
        proc->parsed_body = moxelParseAcquire(proc->body, strlen(proc->body));
    // A record without a body is an error, while an empty body goes through the text evaluator, as
    // does a body for which no parsed form was obtained.
    int code = !proc->body          ? MOXEL_ERROR
               : proc->parsed_body ? moxelEvalProcBody(interp, proc->parsed_body)
                                   : moxelEvalHandOn(interp, proc->body);
    // A return ends just this procedure, so the caller sees a plain success. Other codes, such as
    // break or error, pass on to the caller.
    if (code == MOXEL_RETURN) code = MOXEL_OK;
    // A result may go on standing for a variable that outlives the frame (a global the body
    // appended to); one of the frame's own becomes text before the frame goes.
    if (moxelVar* standing = interp->result_var)
        if (!standing->name || moxelFindVarInFrame(frame, standing->name) == standing) moxelResolveResult(interp);
    // Must follow the step above: a result still standing for a variable of this frame would lose
    // its text with the frame.
    drop_own_frame(interp, frame);
    if (proc->refs > 1) --proc->refs;  // the record stays: no call for the common case
    else moxelReleaseProc(proc);
    return moxelHandOnResult(interp, argv, code);
}

// ---- proc ------------------------------------------------------------------------------------------

int moxelCommandProc(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    // Only a leading "::" is cut: ::f is stored as f, while a::f keeps its full name.
    if (name[0] == ':' && name[1] == ':') name += 2;  // procedures live in one table
    moxelFormal* formals = nullptr;
    int count = 0;
    if (parse_formals(interp, argv[0], argv[2], &formals, &count) != 0) return MOXEL_ERROR;
    moxelProc* proc = moxelNewProc(argv[2], argv[3], count, formals);
    if (!proc) moxelOutOfMemory("proc");
    // A call binds copies of its words and never changes them.
    int code = moxelRegisterCommand(interp, name, moxelCallProc, proc, 1 | MOXEL_CMD_WORDS_KEPT);
    // On both failure paths the table has not taken the record, so its only share is given back
    // here, which also frees the formals.
    if (code == MOXEL_DEFINED) {
        moxelReleaseProc(proc);
        moxelReportError(interp, "%s: '%s' is already defined at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (code != 0) {
        moxelReleaseProc(proc);
        return code;
    }
    moxelSetResult(interp, "", 0);
    return code;
}

// ---- return, level, K --------------------------------------------------------------------------------

int moxelReturnCodeValue(const char* word) {
    // A missing word counts as ok (0). A word that matches no code name in any case is read as a
    // number, so "BREAK" gives 3 and "7" gives 7.
    if (!word) return 0;
    for (int i = 0; i < 9; ++i)
        if (strcasecmp(word, code_words[i]) == 0) return i;
    return atol32(word);
}

int moxelCommandReturn(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc > 4) return moxelWrongArgs(interp, argc, argv);
    int code = MOXEL_RETURN;
    const char* value = argc >= 2 ? argv[1] : "";
    if (argc >= 3) {
        // Finds the first -code in any position. For return -code error msg, i is 1, the code
        // becomes 1 and the value is argv[3]; return -code break has no fourth word and leaves an
        // empty value. For return msg -code error, i is 2 and the value stays "msg".
        for (int i = 1; i < argc; ++i) {
            if (strcasecmp(argv[i], "-code") != 0) continue;
            // "-code" as the last word names no code: the plain return stands.
            if (i + 1 < argc) code = moxelReturnCodeValue(argv[i + 1]);
            if (i == 1) value = argc >= 4 ? argv[3] : "";
            break;
        }
    }
    moxelSetReturnValue(interp, value, strlen(value));
    return code;
}

int moxelCommandLevel(moxelInterp* interp, int, char**, void*) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", moxelFrameLevel(interp));
    moxelSetResult(interp, digits, 0);
    return MOXEL_OK;
}

// Words after the first are accepted and ignored.
int moxelCommandK(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelSetResult(interp, argv[1], 0);
    return MOXEL_OK;
}

// ---- call, apply ---------------------------------------------------------------------------------------

int moxelCommandCall(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelCmd* cmd = moxelGetCommand(interp, argv[1]);
    // A script procedure is called straight away with its words unchanged; shifting argv by one
    // puts its name where moxelCallProc expects it.
    if (cmd && (cmd->flags & 1)) {
        int code = moxelCallProc(interp, argc - 1, argv + 1, cmd->privdata);
        // Any code but an error becomes OK, so a break or continue leaving the procedure does not
        // reach a loop around the call.
        return code == MOXEL_ERROR ? MOXEL_ERROR : MOXEL_OK;
    }
    // The size is checked before the text is built, so an oversized join is refused before it is
    // allocated.
    if (!moxelCheckValueSize(interp, moxelJoinedLength(argv, argc, 1, 0), argv[0])) return MOXEL_ERROR;
    char* script = nullptr;
    append_dynamic(&script, "", 0);
    for (int i = 1; i < argc; ++i) {
        if (i > 1) append_dynamic(&script, " ", 1);
        // Unlike on the procedure path, the words are joined by blanks and read again as a script:
        // a word that held "a b" comes back as two words. The code of that script is returned
        // unchanged.
        append_dynamic(&script, argv[i], 0);
        if (!script) moxelOutOfMemory("call");
    }
    if (!script || !script[0]) {
        free(script);
        moxelReportError(interp, "call: Error calling command at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int code = moxelEval(interp, script, 0);
    free(script);
    return code;
}

int moxelCommandApply(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    char** items = nullptr;
    int n = moxelSplitList(argv[1], &items, 0);
    // The pair is formal list and body; a third element is the namespace put in front of the
    // temporary name.
    if (n < 2 || n > 3) {
        free_string_array(&items, n);
        moxelReportError(interp, "apply: 1st argument must be a list pair ?namespace? at level %i in %s\r\n",
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char* guid = moxelNewGuid();
    if (!guid) {
        free_string_array(&items, n);
        moxelReportError(interp, "apply: Failed to make a name for the temporary proc at level %i in %s\r\n",
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char* name = nullptr;
    if (n == 3) {
        append_dynamic(&name, items[2], 0);
        append_dynamic(&name, "::", 2);
    }
    // The fresh identifier keeps the temporary name apart from existing commands. With the
    // namespace ns the name is ns:: followed by the identifier.
    append_dynamic(&name, guid, 0);
    free(guid);
    if (!name) moxelOutOfMemory("apply");

    char proc_word[] = "proc";
    // Going through the proc command gives the temporary procedure the same formal parsing,
    // defaults and registration as a named one.
    char* define[5] = {proc_word, name, items[0], items[1], nullptr};
    if (moxelCommandProc(interp, 4, define, nullptr) != MOXEL_OK) {
        free(name);
        free_string_array(&items, n);
        return MOXEL_ERROR;
    }
    // The record holds its own copies of the formal list and the body, so the split items can go
    // before the call.
    free_string_array(&items, n);

    // Stands if the lookup below finds nothing; the removal is attempted even then.
    int code = MOXEL_ERROR;
    moxelCmd* cmd = moxelGetCommand(interp, name);
    if (cmd) {
        moxelCmdHandler handler = cmd->handler;
        void* priv = cmd->privdata;
        // The name takes the place of both the command word and the lambda. For apply {x {...}} 1
        // 2 argc is 4, so the call gets three words (name, 1, 2) and the array a fourth slot for
        // NULL.
        int call_argc = argc - 1;
        char** words = static_cast<char**>(malloc(sizeof(char*) * static_cast<size_t>(call_argc + 1)));
        if (!words) moxelOutOfMemory("apply");
        words[0] = name;
        for (int i = 2; i < argc; ++i) words[i - 1] = argv[i];
        words[call_argc] = nullptr;
        code = handler(interp, call_argc, words, priv);
        free(words);
    }

    // Removing the temporary procedure must not take its result with it.
    char* kept = keep_result(interp);
    char undef_word[] = "undef";
    char* remove[3] = {undef_word, name, nullptr};
    int removed = moxelRunUndef(interp, 2, remove);
    // Puts the procedure's result back over whatever the removal left there.
    moxelSetResult(interp, kept ? kept : "", 0);
    free(kept);
    // A failed removal replaces the code of the call. name is freed only after the message has
    // used it.
    if (removed != MOXEL_OK) {
        moxelReportError(interp, "apply: Failed to undefine temporary proc %s at level %i in %s\r\n", name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        free(name);
        return removed;
    }
    free(name);
    return code;
}

// ---- pipe ----------------------------------------------------------------------------------------------

int moxelCommandPipe(moxelInterp* interp, int argc, char** argv, void*) {
    // The words are joined into one text and cut again, first at commas and then at blanks, so the
    // caller's word borders do not survive. Without arguments no command runs and the code is OK.
    if (!moxelCheckValueSize(interp, moxelJoinedLength(argv, argc, 1, 0), argv[0])) return MOXEL_ERROR;
    char* all = nullptr;
    append_dynamic(&all, "", 0);
    for (int i = 1; i < argc; ++i) {
        if (i > 1) append_dynamic(&all, " ", 1);
        append_dynamic(&all, argv[i], 0);
        if (!all) moxelOutOfMemory("pipe");
    }
    int code = MOXEL_OK;
    char* segment = all;
    while (segment) {
        // Every comma ends a segment, even one inside a word: quotes and braces have no meaning
        // here.
        char* comma = strchr(segment, ',');
        if (comma) *comma = '\0';
        // The pieces of the segment, in place.
        char** pieces = nullptr;
        int piece_count = 0, piece_cap = 0;
        for (char* p = segment; *p;) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            if (piece_count == piece_cap) {
                // Capacity grows 8, 16, 32 and so on. The pieces are pointers into the joined
                // text, so that text has to stay until the last segment has run.
                piece_cap = piece_cap ? piece_cap * 2 : 8;
                char** grown = static_cast<char**>(realloc(pieces, sizeof(char*) * static_cast<size_t>(piece_cap)));
                if (!grown) moxelOutOfMemory("pipe");
                pieces = grown;
            }
            pieces[piece_count++] = p;
            while (*p && *p != ' ') ++p;
            // Steps past the terminator just written; otherwise the loop condition would take it
            // for the end of the segment. Runs of blanks make no empty pieces, and a tab does not
            // separate.
            if (*p) *p++ = '\0';
        }
        // An empty segment runs nothing and leaves the result alone, so in "a,,b" the command b
        // still receives the result of a.
        if (piece_count > 0) {
            // The previous result goes in as its list elements, each one word: never read as code.
            char** elements = nullptr;
            int element_count = 0;
            if (interp->result && interp->result[0]) element_count = moxelSplitList(interp->result, &elements, 0);
            int word_count = piece_count + element_count;
            char** words = static_cast<char**>(malloc(sizeof(char*) * static_cast<size_t>(word_count + 1)));
            if (!words) moxelOutOfMemory("pipe");
            words[0] = pieces[0];
            for (int i = 0; i < element_count; ++i) words[1 + i] = elements[i];
            // The command comes first, then the elements of the earlier result, then the segment's
            // own arguments. With the result "1 2" and the segment "f x" the words are f, 1, 2, x:
            // the piece at i = 1 lands at index 2 + 1 = 3.
            for (int i = 1; i < piece_count; ++i) words[element_count + i] = pieces[i];
            words[word_count] = nullptr;
            code = run_words(interp, word_count, words);
            // The array only borrows its words from the joined text and from elements, so both
            // must outlive the run.
            free(words);
            free_string_array(&elements, element_count);
        }
        free(pieces);
        // The first code other than OK ends the chain and becomes the code of pipe; later segments
        // do not run. The break still passes through the free of the joined text.
        if (code != MOXEL_OK) break;
        segment = comma ? comma + 1 : nullptr;
    }
    free(all);
    return code;
}
