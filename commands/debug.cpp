// Debugging, tracing and inspection (see debug.h).
#include "commands/debug.h"

#include <strings.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "commands/escapes.h"
#include "core/list_text.h"
#include "commands/options_help.h"
#include "core/cli.h"
#include "core/element_names.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/live_blocks.h"
#include "core/preprocess.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/digest.h"
#include "lib/hash_table.h"
#include "lib/linked_list.h"
#include "lib/numbers.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "platform/keys.h"

namespace {

// A NULL on either side compares unequal, even against another NULL, so strcasecmp is not reached
// with a missing word and callers can pass words unchecked.
bool same_nocase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Long texts (values, script lines) are written in pieces: the console's formatter cuts at 10K.
void print_text(const char* text, size_t n) {
    // The "%.*s" precision must be an int and stops the read after piece bytes, so text needs no
    // terminator at a cut. A text of 20000 bytes goes out as 8192, 8192 and 3616.
    while (n > 0) {
        int piece = n > 8192 ? 8192 : static_cast<int>(n);
        ConsolePrintf("%.*s", piece, text);
        text += piece;
        n -= static_cast<size_t>(piece);
    }
}
// A NULL text counts as length 0, which makes the loop above print nothing.
void print_text(const char* text) { print_text(text, text ? strlen(text) : 0); }

// n must not be negative: the cast to size_t would turn it into a huge length. end is passed as an
// argument rather than as a format, so a percent sign in it is harmless.
void print_hyphens(int n, const char* end) {
    std::string line(static_cast<size_t>(n), '-');
    ConsolePrintf("%s%s", line.c_str(), end);
}

// Climbs the parent links from the current frame to the one that has no parent. The answer is NULL
// when no frame is active, which frame_record rules out before it calls here.
moxelCallFrame* root_frame(moxelInterp* interp) {
    moxelCallFrame* frame = interp->callframe;
    while (frame && frame->parent) frame = frame->parent;
    return frame;
}

// The record a name denotes in the current frame, or in the root frame for "::name"; links are
// not followed.
moxelVar* frame_record(moxelInterp* interp, const char* name) {
    if (!name || !*name || !interp->callframe) return nullptr;
    // The two colons are a marker and not part of the stored name, so the search in the root frame
    // starts at the third character.
    if (name[0] == ':' && name[1] == ':') return moxelFindVarInFrame(root_frame(interp), name + 2);
    return moxelFindVarInFrame(interp->callframe, name);
}

// What a record shows: a link shows its target (an element link the element), never a copy.
moxelVar* shown_record(moxelVar* var) {
    // A record that is not a link has no target and stands for itself, so the answer is non-NULL
    // for a non-NULL var.
    moxelVar* target = moxelVarTarget(var);
    return target ? target : var;
}
const char* shown_value(moxelVar* var) {
    moxelVar* target = shown_record(var);
    // A parent together with a subscript marks a link to an array element. The element's text is
    // kept in the array's table and not in this record, so it has to be looked up there by
    // subscript.
    if (target->parent && target->subscript) {
        moxelVar* array = target->parent;
        char* text = nullptr;
        if (array->type == VAR_ARRAY && array->table && array->table->get(target->subscript, &text)) return text;
    }
    // Plain records end here, and so do element links whose parent is no longer an array or whose
    // subscript is not in the table. The value may be NULL, so callers must handle that.
    return target->value;
}

// Hexadecimal digits of an address, at least 8: addresses are printed whole, and columns that
// hold them widen to the widest one shown.
int hex_width(uintptr_t address) {
    // Counts one digit plus one for each shift by four bits that leaves something. 0x1000 has 4
    // digits and is widened to 8, while 0x7fff12345678 has 12 and keeps them.
    int digits = 1;
    while (address >>= 4) ++digits;
    return digits < 8 ? 8 : digits;
}
uintptr_t address_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// A name with its subscript taken off: 'a(x)' is a when the parentheses balance; false otherwise.
bool base_name(const char* text, std::string* out) {
    // Text without an opening parenthesis is a complete name already and passes through unchanged.
    if (!strchr(text, '(')) {
        *out = text;
        return true;
    }
    std::string subscript;
    // The subscript is split off and dropped. Unbalanced text makes the split return false, and
    // out should then not be used as a name.
    return moxelSplitElementBalanced(text, out, &subscript);
}

// Removes the first entry equal to word (the last entry takes its place); the list's own
// remover ignores empty words, which can be entries too.
void remove_entry(char*** names, int* count, const char* word) {
    for (int i = 0; i < *count; ++i) {
        if ((*names)[i] && strcmp((*names)[i], word) == 0) {
            // The entry must be freed before its slot is overwritten, or its pointer is lost.
            // Removing a from [a, b, c] gives [c, b]. When the entry is itself the last one, the
            // slot keeps a dead pointer, but the lower count puts it out of reach.
            free((*names)[i]);
            (*names)[i] = (*names)[*count - 1];
            --*count;
            // An empty list is stored as a NULL array with count 0, the state in which a later
            // append starts afresh and list_entries reports that nothing is registered.
            if (*count == 0) {
                free(*names);
                *names = nullptr;
            }
            return;
        }
    }
}

void append_entry(char*** names, int* count, const char* word) {
    // The word goes in as a one-element array. The array is passed by address so that it can be
    // replaced when it grows, and the returned number becomes the new count.
    const char* one[1] = {word};
    *count = append_string_array(names, *count, one, 1, 0);
}

void list_entries(const char* kind, const char* kinds, char** names, int count) {
    // Either sign of an empty list is enough for the short message, so the loop below can index
    // names without a further check of the array itself.
    if (count < 1 || !names) {
        ConsolePrintf("No %s registered\r\n", kinds);
        return;
    }
    for (int i = 0; i < count; ++i) ConsolePrintf("%s %i: '%s'\r\n", kind, i, names[i] ? names[i] : "");
}

// Runs a command through its record, as a plug-in or the core would: NULL record is code 1.
int call_command(moxelInterp* interp, const char* word, std::vector<std::string> words) {
    // The words arrive by value because a handler receives writable char pointers. Whatever it
    // does to them stays in these copies and does not reach the caller's text.
    moxelCmd* cmd = moxelGetCommand(interp, word);
    if (!cmd || !cmd->handler) return MOXEL_ERROR;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // The terminating NULL is not part of argc: for {"eval", test} the handler sees argc 2 and
    // argv[2] NULL.
    argv.push_back(nullptr);
    return cmd->handler(interp, static_cast<int>(words.size()), argv.data(), cmd->privdata);
}

std::string result_text(moxelInterp* interp) {
    // The result has to be resolved before result and result_len are read. The copy is taken by
    // length, and it outlives the next command, which may replace the interpreter's result.
    moxelResolveResult(interp);
    return interp->result ? std::string(interp->result, static_cast<size_t>(interp->result_len)) : std::string();
}

}  // namespace

// ---- trace ------------------------------------------------------------------------------------

// trace add word ?-glob? | remove word|* | list | log enabled|disabled
int moxelCommandTrace(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* sub = argv[1];
    moxelClearResult(interp);
    if (same_nocase(sub, "list")) {
        list_entries("trace", "traces", interp->trace_names, interp->trace_count);
        return MOXEL_OK;
    }
    if (same_nocase(sub, "add")) {
        bool glob = false;
        const char* word = nullptr;
        // The first word that is not -glob is the one to trace and further words are ignored. The
        // switch may stand before or after it.
        for (int i = 2; i < argc; ++i) {
            if (strcmp(argv[i], "-glob") == 0) glob = true;
            else if (!word) word = argv[i];
        }
        if (!word) return moxelWrongArgs(interp, argc, argv);
        if (!glob) {
            // Switched on ahead of the duplicate check, so that adding a name that is already
            // listed still makes sure tracing is active.
            interp->trace_on = 1;
            for (int i = 0; i < interp->trace_count; ++i)
                if (interp->trace_names[i] && strcmp(interp->trace_names[i], word) == 0) return MOXEL_OK;
            append_entry(&interp->trace_names, &interp->trace_count, word);
        } else if (*word) {
            // An empty pattern does not get here and leaves the list and the switch alone. A
            // pattern that matches no command still turns tracing on.
            interp->trace_on = 1;
            // The names are copied first: nothing here changes the table, but the list is ours.
            std::vector<std::string> names;
            for (int i = 0; i < interp->command_count; ++i) {
                const char* name = interp->commands[i].name;
                if (name && WildcardMatch(name, word, 1)) names.push_back(name);
            }
            // One entry is stored per matching command name, not the pattern itself, so a command
            // registered later is not covered by this glob.
            for (const std::string& name : names) append_entry(&interp->trace_names, &interp->trace_count, name.c_str());
        }
        return MOXEL_OK;
    }
    if (same_nocase(sub, "remove")) {
        if (argc < 3) return moxelWrongArgs(interp, argc, argv);
        if (strcmp(argv[2], "*") == 0) {
            // The count is passed by value, so it has to be reset by hand on the next line. Left
            // as it was, it would make later loops index a freed array.
            free_string_array(&interp->trace_names, interp->trace_count);
            interp->trace_count = 0;
        } else {
            remove_entry(&interp->trace_names, &interp->trace_count, argv[2]);
        }
        // Tracing goes off together with the last entry. The test also runs when the word was not
        // found, so removing something from an empty list leaves tracing off.
        if (interp->trace_count == 0) interp->trace_on = 0;
        return MOXEL_OK;
    }
    if (same_nocase(sub, "log")) {
        if (argc < 3) return moxelWrongArgs(interp, argc, argv);
        if (same_nocase(argv[2], "enabled")) {
            // This switch is a global and is independent of trace_on and the name list, which
            // belong to the interpreter. It may therefore be set before any name is traced.
            g_trace_to_log = 1;
        } else if (same_nocase(argv[2], "disabled")) {
            g_trace_to_log = 0;
        }
        // Any other word leaves the switch as it is.
        return MOXEL_OK;
    }
    moxelReportError(interp, "%s: Use trace add or trace remove at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// ---- debug ------------------------------------------------------------------------------------

// debug ?on|off? ?-quiet? | debug print ?text?
int moxelCommandDebug(moxelInterp* interp, int argc, char** argv, void*) {
    // Handled before the option loop, so a text such as "off" after print is printed and does not
    // change the debug switch.
    if (argc >= 2 && same_nocase(argv[1], "print")) {
        moxelClearResult(interp);
        // With g_ndebug set, print is silent but succeeds with an empty result, so scripts need no
        // test of their own around it.
        if (g_ndebug) return MOXEL_OK;
        if (argc >= 3) {
            // Unescaping rewrites the text in place. The private copy keeps the caller's word
            // intact and is freed once it has been printed.
            char* text = moxelCopyText(argv[2]);
            if (g_backslash_escapes) moxelUnescape(text);
            print_text(text);
            free(text);
        }
        ConsolePrintf("\r\n");
        return MOXEL_OK;
    }
    bool quiet = false;
    // Words are applied from left to right, so the last of on and off decides. Both imply quiet,
    // and words that are not recognised are skipped.
    for (int i = 1; i < argc; ++i) {
        if (same_nocase(argv[i], "-quiet")) {
            quiet = true;
        } else if (same_nocase(argv[i], "on")) {
            g_debug = 1;
            quiet = true;
        } else if (same_nocase(argv[i], "off")) {
            g_debug = 0;
            quiet = true;
        }
    }
    if (!quiet) ConsolePrintf(g_debug ? "Debug is ON\r\n" : "Debug is OFF\r\n");
    // The result is the state after the words were applied: `debug on` gives 1 without printing,
    // while a bare `debug` also prints the state.
    moxelSetResult(interp, g_debug ? "1" : "0", 1);
    return MOXEL_OK;
}

// ---- watch ------------------------------------------------------------------------------------

namespace {

int watch_trace(moxelInterp* interp, int argc, char** argv) {
    // The caller has checked that there are at least three words, so argv[2] exists.
    const char* pattern = argv[2];
    bool nocase = false, by_value = false, halt = false;
    const char* line = nullptr;
    // -line takes the next word as its text. As the last word it has nothing to take and is
    // ignored, like unknown words.
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else if (strcmp(argv[i], "-value") == 0) by_value = true;
        else if (strcmp(argv[i], "-halt") == 0) halt = true;
        else if (strcmp(argv[i], "-line") == 0 && i + 1 < argc) line = argv[++i];
    }
    moxelCallFrame* frame = interp->callframe;
    // The search covers the variables of the current frame and does not go on to its parents.
    // Without a frame the loop does not run and the command succeeds.
    for (moxelVar* var = frame ? frame->vars : nullptr; var; var = var->next) {
        if (!var->name) continue;
        // Links are shown through their target, so the match with -value and the printed text both
        // use what the name shows rather than the link record's own value.
        const char* value = shown_value(var);
        // A missing value is matched as empty text, although it is displayed as <empty>. A pattern
        // spelled "<empty>" therefore does not select it.
        if (!WildcardMatch(by_value ? (value ? value : "") : var->name, pattern, nocase ? 1 : 0)) continue;
        const char* shown = value ? value : "<empty>";
        SetTextAttribute(13);
        if (line) ConsolePrintf("%s: Line %s: '%s' -> '%.70s'", argv[0], line, var->name, shown);
        else ConsolePrintf("%s: '%s' -> '%.60s'...", argv[0], var->name, shown);
        // Without -halt the walk goes on and reports further matches. With it the first match ends
        // the command.
        if (!halt) {
            ConsolePrintf("\r\n");
            ClearConsoleAttributes();
            continue;
        }
        ConsolePrintf(" (* Break *)\r\n");
        ClearConsoleAttributes();
        // The result tells the caller what stopped it: the value when the search was by value,
        // otherwise the variable's name.
        if (by_value) moxelSetResultText(interp, value ? value : "", value ? strlen(value) : 0);
        else moxelSetResultText(interp, var->name, strlen(var->name));
        // MOXEL_STOP rather than an error code: the match is a requested break, and the result set
        // above goes with it.
        return MOXEL_STOP;
    }
    return MOXEL_OK;
}

}  // namespace

// watch add name | remove name|* | list | on | off | trace pattern ?-nocase? ?-value? ?-halt? ?-line text?
int moxelCommandWatch(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* sub = argv[1];
    moxelClearResult(interp);
    if (same_nocase(sub, "list")) {
        list_entries("watch", "watches", interp->watch_names, interp->watch_count);
        return MOXEL_OK;
    }
    if (same_nocase(sub, "on") || same_nocase(sub, "off")) {
        // Only the switch changes here. The entries stay, so watching can be paused with off and
        // resumed with on.
        interp->watch_on = same_nocase(sub, "on") ? 1 : 0;
        return MOXEL_OK;
    }
    bool add = same_nocase(sub, "add"), remove = same_nocase(sub, "remove"), trace = same_nocase(sub, "trace");
    // An unknown subcommand is accepted silently, and this test comes before the word count.
    // `watch foo` thus succeeds, while `watch add` without a name is a wrong-arguments error.
    if (!add && !remove && !trace) return MOXEL_OK;
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[2];
    if (add) {
        // Set before the search for a covering entry, so adding a name again after `watch off`
        // turns watching back on.
        interp->watch_on = 1;
        // A name already covered by an entry (the new name read as a pattern) is not added again.
        for (int i = 0; i < interp->watch_count; ++i)
            if (interp->watch_names[i] && WildcardMatch(interp->watch_names[i], name, 0)) return MOXEL_OK;
        // Reached when no entry matches the new name as a pattern. With total listed, adding t*
        // stops in the loop above. With t* listed, adding total arrives here, because the entry is
        // taken as plain text there.
        append_entry(&interp->watch_names, &interp->watch_count, name);
        return MOXEL_OK;
    }
    if (remove) {
        if (strcmp(name, "*") == 0) {
            free_string_array(&interp->watch_names, interp->watch_count);
            interp->watch_count = 0;
        } else {
            remove_entry(&interp->watch_names, &interp->watch_count, name);
        }
        // Keeps the rule that an empty list means watching is off, whether the entries went one by
        // one or through *.
        if (interp->watch_count == 0) interp->watch_on = 0;
        return MOXEL_OK;
    }
    return watch_trace(interp, argc, argv);
}

// ---- assert -----------------------------------------------------------------------------------

// assert value ?test? ?-var name? ?-line n? ?-v? ?-crlf? ?-trace? ?-unescape?
int moxelCommandAssert(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // With g_ndebug set the assertion costs nothing further: no variable is created, the test is
    // not evaluated and the result is empty.
    if (g_ndebug) {
        moxelClearResult(interp);
        return MOXEL_OK;
    }
    const char* var_name = "_";
    int32_t line = 0;
    bool has_line = false, verbose = false, crlf = false, trace = false, unescape = false;
    // The first word is the value even when it looks like an option, so `assert -v` tests the text
    // "-v".
    std::vector<const char*> words{argv[1]};
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        // An option that needs a word but stands last does not match here and ends up in words,
        // where it can become the test.
        if (strcmp(a, "-var") == 0 && i + 1 < argc) var_name = argv[++i];
        else if (strcmp(a, "-line") == 0 && i + 1 < argc) {
            line = atol32(argv[++i]);
            has_line = true;
        } else if (strcmp(a, "-v") == 0) verbose = true;
        else if (strcmp(a, "-crlf") == 0) crlf = true;
        else if (strcmp(a, "-trace") == 0) trace = true;
        else if (strcmp(a, "-unescape") == 0) unescape = true;
        else words.push_back(a);
    }
    // The second collected word is the test. Words beyond it are collected but not used.
    bool given_test = words.size() >= 2;
    std::string value = words[0];
    std::string test;
    if (given_test) {
        test = words[1];
    } else {
        // The default test reads the temporary variable, whatever it is called.
        bool plain = *var_name != 0;
        // Letters, digits, underscores and colons can follow a $ directly. Other characters, or an
        // empty name, need the braced form.
        for (const char* p = var_name; *p; ++p)
            if (!(isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == ':')) plain = false;
        // For the variable _ this gives "!= $_ 0", and for "my var" it gives "!= ${my var} 0". So
        // `assert 5` stores 5 in _ and passes if 5 differs from 0.
        test = std::string("!= $") + (plain ? var_name : "{" + std::string(var_name) + "}") + " 0";
    }
    if (unescape) {
        // Unescaping works inside the string's buffer and can shorten the text without the string
        // knowing. The resize to the first zero byte brings size() back in line with the content,
        // which matters for the later concatenations and copies.
        moxelUnescape(value.data());
        value.resize(strlen(value.c_str()));
        moxelUnescape(test.data());
        test.resize(strlen(test.c_str()));
    }
    if (trace) {
        ConsolePrintf("assert trace: lvalue '%.40s'...\r\n", value.c_str());
        ConsolePrintf("assert trace: setting var '%.40s'... to lvalue\r\n", var_name);
    }
    // The name must be free, because the temporary variable is unset after the test and an
    // existing one would be lost with it. The frame is searched directly first, which also finds a
    // record that is a link, and then the ordinary lookup is asked.
    moxelVar* existing = frame_record(interp, var_name);
    if (!existing) existing = moxelGetVar(interp, var_name, -1);
    if (existing) {
        moxelReportError(interp, existing->is_constant ? "%s: Local constant '%s' already exists at level %i in %s\r\n"
                                                       : "%s: Local variable '%s' already exists at level %i in %s\r\n",
                         argv[0], var_name, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The value has to be stored before the test runs, since the test reads it through the
    // variable. A nonzero answer means it could not be set, and nothing has to be undone.
    if (moxelSetVar(interp, var_name, value.c_str()) != 0) {
        moxelReportError(interp, "%s: Failed to set local variable '%s' at level %i in %s\r\n", argv[0], var_name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (trace) ConsolePrintf("assert trace: rvalue '%.40s'...\r\n", test.c_str());
    // The test text is one single word for eval, so blanks and $ references in it are interpreted
    // there and not split here.
    int code = call_command(interp, "eval", {"eval", test});
    if (crlf) ConsolePrintf("\r\n");
    // Copied now because the unset below is a command as well and may replace the interpreter's
    // result.
    std::string outcome = result_text(interp);
    // The temporary variable is removed before the test's code is looked at, so the failure, exit
    // and success paths all leave the name free for the next assert.
    int unset_code = call_command(interp, "unset", {"unset", var_name, "-nocomplain"});
    if (unset_code != MOXEL_OK) {
        moxelReportError(interp,
                         code == MOXEL_OK ? "assert: Failed to unset temporary var '%s' at level %i in %s\r\n"
                                          : "assert: Failed to unset temporary variable '%s' at level %i in %s\r\n",
                         var_name, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Puts the test's own result back after unset, so an exiting test or a failed assertion leaves
    // it for the caller.
    moxelSetResultText(interp, outcome.data(), outcome.size());
    if (code == MOXEL_EXIT) return code;  // the test ended the program: that goes on
    if (code != MOXEL_OK) {
        // The test is quoted in the message just when the caller wrote one. For the built-in
        // default the quotes stay empty.
        std::string message = "assert: Failed to evaluate '" + (given_test ? test : std::string()) + "'";
        if (has_line) message += " at line " + std::to_string(line);
        message += "\n";
        moxelReportError(interp, "%s", message.c_str());
        return MOXEL_ERROR;
    }
    // Success means exactly the text "1". Other results, such as "2", "true" or "1 " with a blank,
    // count as a failed assertion.
    if (outcome == "1") {
        if (verbose) {
            SetTextAttribute(10);
            ConsolePrintf("assert: ");
            if (has_line) ConsolePrintf("Line %li: ", static_cast<long>(line));
            ConsolePrintf("PASS '%s'\r\n", test.c_str());
            ClearConsoleAttributes();
        }
        moxelSetResult(interp, "1", 1);
        return MOXEL_OK;
    }
    SetTextAttribute(12);
    if (has_line)
        ConsolePrintf("%s: Line %li: Assertion failed: '%s' != '%s'\r\n", argv[0], static_cast<long>(line),
                      value.c_str(), test.c_str());
    else
        ConsolePrintf("%s: Assertion failed: '%s' != '%s'\r\n", argv[0], value.c_str(), test.c_str());
    ClearConsoleAttributes();
    // A failed assertion is an error code with a printed line. Nothing is passed to
    // moxelReportError here, unlike a test that could not be evaluated.
    return MOXEL_ERROR;
}

// ---- cmdcount, checkheap, dummy ---------------------------------------------------------------

// cmdcount | cmdcount -reset | cmdcount script ?variable?
int moxelCommandCmdCount(moxelInterp* interp, int argc, char** argv, void*) {
    // -reset is accepted at any position and wins over a script: the counter goes to 0 and nothing
    // is run.
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-reset") == 0) {
            interp->command_counter = 0;
            moxelSetResult(interp, "0", 1);
            return MOXEL_OK;
        }
    }
    if (argc < 2) {
        moxelSetResultInt(interp, static_cast<int32_t>(interp->command_counter));
        return MOXEL_OK;
    }
    const char* var = argc >= 3 ? argv[2] : nullptr;
    // The variable is emptied before the run, so the script does not see a result left there by an
    // earlier call.
    if (var) moxelSetVar(interp, var, "");
    // The error variables are given neutral values first, so that what they hold afterwards was
    // set during this run.
    moxelSetVar(interp, "::errorInfo", "");
    moxelSetVar(interp, "::errorCode", "0");
    moxelSetVar(interp, "::errorLine", "0");
    // The script may be a word of ours that it changes: run a copy.
    std::string script = argv[1];
    uint32_t before = interp->command_counter;
    int code = moxelEval(interp, script.c_str(), 0);
    // Unsigned subtraction gives the right rise even when the counter wraps during the run: from
    // 4294967290 to 4 is a rise of 10.
    uint32_t rise = interp->command_counter - before;
    if (code == MOXEL_EXIT) return code;  // the script ended the program
    if (var) {
        // A script that ends with a return has finished normally, so its result is stored just as
        // for MOXEL_OK.
        if (code == MOXEL_OK || code == MOXEL_RETURN) {
            std::string result = result_text(interp);
            moxelSetVar(interp, var, result.c_str());
        } else if (moxelVar* msg = moxelGetVar(interp, "::errorMsg", -1)) {
            // The message is copied before the assignment, because setting a variable may release
            // or move the text being read.
            std::string text = msg->value ? msg->value : "";
            moxelSetVar(interp, var, text.c_str());
        } else {
            // Without an error message the code number is all there is to report. The "%.100s"
            // limit keeps the command word from crowding the code out of the 160 bytes.
            char text[160];
            snprintf(text, sizeof text, "%.100s: Exception (Code %i)", argv[0], code);
            moxelSetVar(interp, var, text);
        }
    }
    moxelSetResultInt(interp, static_cast<int32_t>(rise));
    // The command succeeds even when the script failed. A caller learns of the failure from the
    // named variable and gets the command count as the result.
    return MOXEL_OK;
}

// checkheap ?line? ?-v?
int moxelCommandCheckHeap(moxelInterp* interp, int argc, char** argv, void*) {
    bool verbose = false;
    // Only the first two characters are compared, so -verbose works like -v.
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], "-v", 2) == 0) verbose = true;
    int32_t line = argc >= 2 ? atol32(argv[1]) : 0;
    // The line number is a label for the messages of the check, and a negative one is treated as
    // 0.
    if (line < 0) line = 0;
    if (verbose) ConsolePrintf("%s: Checking heap at line %li\r\n", argv[0], static_cast<long>(line));
    checkheap(line);
    moxelClearResult(interp);
    return MOXEL_OK;
}

// dummy ?arguments? ?-return? ?-list?
int moxelCommandDummy(moxelInterp* interp, int argc, char** argv, void*) {
    bool ret = false, list = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-return") == 0) ret = true;
        else if (strcmp(argv[i], "-list") == 0) list = true;
    }
    // -return takes precedence when both switches are given, and a -list word then stays in the
    // returned text.
    if (ret) {
        // Every argument but the last is followed by a blank, even a skipped -return.
        size_t n = 0;
        for (int i = 1; i < argc; ++i) {
            // For `dummy a -return b` the sizes are 2, 1 and 1. The result is "a  b", four
            // characters with two blanks. This sum has to follow the same rule as the loop that
            // builds the text.
            size_t add = (strcmp(argv[i], "-return") == 0 ? 0 : strlen(argv[i])) + (i < argc - 1 ? 1 : 0);
            n = moxelValueSum(n, add);
        }
        // The size is checked before the text is reserved, so an oversized request ends in an
        // error and not in a large allocation.
        if (!moxelCheckValueSize(interp, n, argv[0])) return MOXEL_ERROR;
        std::string text;
        text.reserve(n);
        for (int i = 1; i < argc; ++i) {
            if (strcmp(argv[i], "-return") != 0) text += argv[i];
            if (i < argc - 1) text += ' ';
        }
        moxelSetResultText(interp, text.data(), text.size());
        return MOXEL_OK;
    }
    if (list) {
        char* text = nullptr;
        // The list is made of the words after the command, including -list itself. The text
        // belongs to this function and is freed after it has been copied into the result.
        if (moxelMakeListChecked(interp, argv[0], argv + 1, argc - 1, &text) != MOXEL_OK) return MOXEL_ERROR;
        moxelSetResultText(interp, text ? text : "", text ? strlen(text) : 0);
        free(text);
        return MOXEL_OK;
    }
    ConsolePrintf("Enter: [%s] argc == %i\r\n", argv[0], argc);
    for (int i = 0; i < argc; ++i) ConsolePrintf("\t%i='%s'\r\n", i, argv[i] ? argv[i] : "");
    moxelSetResultInt(interp, argc);
    // Returns the interpreter's stored last code rather than a plain success, so that code passes
    // through this command unchanged.
    return interp->last_code;
}

// ---- vars ---------------------------------------------------------------------------------------

namespace {

// The type word of the vars display and its colour.
void var_class(moxelVar* shown, const char* value, char* type_text, int size, int* colour) {
    // Containers are recognised by the record's type and their value is not examined. The other
    // types are classified by what the text looks like, with a missing value read as empty text.
    switch (shown->type) {
        case VAR_STRUCT: strcpy_max(type_text, "struct", size - 1); break;
        case VAR_ARRAY: strcpy_max(type_text, "array", size - 1); break;
        case VAR_STACK: strcpy_max(type_text, "stack", size - 1); break;
        default:
            if (!moxelValueType(value ? value : "", type_text, size)) strcpy_max(type_text, "string", size - 1);
    }
    // The order is the priority: protection outweighs the kind of variable, and the words from the
    // value's text are compared after the container types.
    if (shown->is_protected) *colour = 12;
    else if (shown->type == VAR_STACK) *colour = 15;
    else if (shown->type == VAR_STRUCT) *colour = 5;
    else if (shown->type == VAR_ARRAY) *colour = 11;
    else if (strcmp(type_text, "integer") == 0) *colour = 10;
    else if (strcmp(type_text, "int64") == 0) *colour = 13;
    else if (strcmp(type_text, "float") == 0) *colour = 14;
    else if (strcmp(type_text, "list") == 0) *colour = 9;
    else *colour = 7;
}

void print_var_line(moxelVar* var, bool wide) {
    // Type, flags and value come from the target, while the name printed below is that of the
    // record itself. A link x to y is thus listed as x with the type and value of y.
    moxelVar* shown = shown_record(var);
    const char* value = shown_value(var);
    char type_text[256];
    int colour = 7;
    var_class(shown, value, type_text, sizeof type_text, &colour);
    SetTextAttribute(static_cast<uint16_t>(colour));
    ConsolePrintf("%-8.8s", type_text);
    ConsolePrintf(shown->is_pointer ? "* " : "  ");
    SetTextAttribute(7);
    // Without -wide the name column is 21 cells: up to 20 characters plus a blank, or 19
    // characters and two dots. A wide name is printed whole and shifts the value.
    if (wide) ConsolePrintf("%s ", var->name);
    else if (strlen(var->name) <= 20) ConsolePrintf("%-20.20s ", var->name);
    else ConsolePrintf("%-19.19s..", var->name);
    // A constant's value is marked with colour 12, whatever colour its type word had.
    SetTextAttribute(static_cast<uint16_t>(shown->is_constant ? 12 : colour));
    // Containers show a placeholder instead of their value. Plain text takes 48 cells: up to 47
    // characters are padded, and longer text is cut to 46 characters and two dots.
    if (shown->type == VAR_ARRAY) ConsolePrintf("<array>");
    else if (shown->type == VAR_STRUCT) ConsolePrintf("<struct>");
    else if (shown->type == VAR_STACK) ConsolePrintf("<stack>");
    else if (!value) ConsolePrintf("<empty>");
    else if (strlen(value) <= 47) moxelPrintVisible('.', "%-48.48s", value);
    else moxelPrintVisible('.', "%-46.46s..", value);
    ConsolePrintf("\r\n");
    SetTextAttribute(7);
}

}  // namespace

// vars ?pattern? ?-const|-auto|-all? ?-level n? ?-wide? ?-list? ?-q?
int moxelCommandVars(moxelInterp* interp, int argc, char** argv, void*) {
    enum { AUTO, CONSTANTS, ALL } mode = AUTO;
    int level = -1;
    bool wide = false, as_list = false, quiet = false;
    const char* pattern = nullptr;
    // The last of -const, -auto and -all decides, and so does the last pattern. Unknown words that
    // begin with "-" are skipped.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a) continue;
        if (same_nocase(a, "-const")) mode = CONSTANTS;
        else if (same_nocase(a, "-auto")) mode = AUTO;
        else if (same_nocase(a, "-all")) mode = ALL;
        else if (same_nocase(a, "-level") && i + 1 < argc) {
            level = atol32(argv[++i]);
            // -1 is reserved for "no level given", so a negative level from the caller has to
            // become 0.
            if (level < 0) level = 0;
        } else if (same_nocase(a, "-wide")) wide = true;
        else if (same_nocase(a, "-list")) as_list = true;
        else if (same_nocase(a, "-q")) quiet = true;
        else if (a[0] != '-') pattern = a;
    }
    moxelCallFrame* frame = level < 0 ? interp->callframe : moxelGetCallFrame(interp, level);
    // The matches are gathered once, so the display, the -list result and the returned count agree
    // with each other.
    std::vector<moxelVar*> selected;
    for (moxelVar* var = frame ? frame->vars : nullptr; var; var = var->next) {
        if (!var->name) continue;
        // Whether a link counts as constant depends on its target, in line with what
        // print_var_line shows.
        bool constant = shown_record(var)->is_constant != 0;
        if ((mode == AUTO && constant) || (mode == CONSTANTS && !constant)) continue;
        if (pattern && !WildcardMatch(var->name, pattern, 1)) continue;
        selected.push_back(var);
    }
    if (as_list) {
        std::string names;
        size_t n = 0;
        // Three extra bytes per name leave room for a pair of braces and the separating blank, so
        // the sum is an upper bound for the text built below.
        for (moxelVar* var : selected) n = moxelValueSum(n, strlen(var->name) + 3);
        if (!moxelCheckValueSize(interp, n, argv[0])) return MOXEL_ERROR;
        for (moxelVar* var : selected) {
            if (!names.empty()) names += ' ';
            // A name with a blank is put in braces so that it stays one list element: a and my var
            // give "a {my var}".
            if (strchr(var->name, ' ')) names += std::string("{") + var->name + "}";
            else names += var->name;
        }
        moxelSetResultText(interp, names.data(), names.size());
        return MOXEL_OK;
    }
    if (!quiet) {
        ClearConsoleAttributes();
        ConsolePrintf("\r\nDefined ");
        ConsolePrintf(mode == CONSTANTS ? "constants " : "variables ");
        if (pattern) ConsolePrintf("matching '%s' ", pattern);
        // A level with no frame selects nothing, and the heading then shows level 0.
        ConsolePrintf("at level %i\r\n", frame ? frame->level : 0);
        print_hyphens(75, "\n");
        for (moxelVar* var : selected) print_var_line(var, wide);
    }
    // Each variable counts once, constants too.
    int64_t count = static_cast<int64_t>(selected.size());
    if (count < 1 && !quiet) {
        ConsolePrintf("<no matches found>");
        ConsolePrintf(" (try: %s -const)", argv[0]);
        ConsolePrintf("\r\n");
    }
    if (!quiet) ClearConsoleAttributes();
    // The number of matches is the result even with -q, so a script can use the command as a
    // silent count.
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

// ---- walk ---------------------------------------------------------------------------------------

// walk ?count? ?-level n?
int moxelCommandWalk(moxelInterp* interp, int argc, char** argv, void*) {
    int32_t most = 0;
    int level = 0;
    bool has_level = false;
    // The count is recognised only as the first word. Zero or a negative number means no limit.
    if (argc >= 2 && argv[1][0] != '-') most = atol32(argv[1]);
    for (int i = 1; i < argc; ++i) {
        if (same_nocase(argv[i], "-level") && i + 1 < argc) {
            level = atol32(argv[++i]);
            has_level = true;
        }
    }
    moxelClearResult(interp);
    moxelCallFrame* frame = has_level ? moxelFrameAtLevel(interp, level) : interp->callframe;
    // A missing frame is an error with an empty result, and no message is printed at this point.
    if (!frame) return MOXEL_ERROR;
    std::vector<moxelVar*> shown;
    int width = 8;
    for (moxelVar* var = frame->vars; var; var = var->next) {
        if (!var->name) continue;
        // Records without a name are skipped before this test, so they do not use up the limit.
        if (most > 0 && static_cast<int32_t>(shown.size()) >= most) break;
        shown.push_back(var);
        // The rows are collected before printing because the address column must fit the widest
        // address in the whole listing.
        int w = hex_width(address_of(var));
        if (w > width) width = w;
    }
    SetTextAttribute(14);
    ConsolePrintf("%s: Level %li\r\n\r\n", argv[0], static_cast<long>(frame->level));
    // The heading is laid out for 8 digits. Addresses of 12 digits add 4 blanks, which keeps the
    // Name heading above its column.
    ConsolePrintf("    Type Address   %*sName                    Value\r\n", width - 8, "");
    print_hyphens(75, "\n");
    ClearConsoleAttributes();
    for (moxelVar* var : shown) {
        moxelVar* target = shown_record(var);
        const char* value = shown_value(var);
        if (target->is_constant) ConsolePrintf("   const");
        else ConsolePrintf("%8s", moxelVarTypeName(target->type));
        ConsolePrintf(" 0x%-*" PRIxPTR " ", width, address_of(var));
        // Both forms fill 23 cells: up to 22 characters and a blank, or 20 characters and three
        // dots.
        if (strlen(var->name) <= 22) ConsolePrintf("%-22.22s ", var->name);
        else ConsolePrintf("%-20.20s...", var->name);
        ConsolePrintf("'%-.35s'\r\n", value ? value : "");
    }
    ConsolePrintf("\r\n");
    return MOXEL_OK;
}

// ---- inspect ------------------------------------------------------------------------------------

// inspect name ?comment?
int moxelCommandInspect(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    std::string name;
    // For an element such as a(x) the array a is inspected. A name with unbalanced parentheses
    // yields no record and is reported as not found, in the caller's own spelling.
    moxelVar* var = base_name(argv[1], &name) ? frame_record(interp, name.c_str()) : nullptr;
    if (!var) {
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        // Set after the report, so that 0 is the result left behind on failure, matching the 1
        // given on success.
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    // Only the value is looked up through a link. The other fields printed below are those of the
    // named record itself, so a link shows its own type, flags and addresses.
    const char* value = shown_value(var);
    SetTextAttribute(13);
    print_hyphens(70, "\r\n");
    ConsolePrintf("INSPECT Var '%s' at 0x%" PRIxPTR, argv[1], address_of(var));
    if (argc >= 3) ConsolePrintf(" (%s)", argv[2]);
    ConsolePrintf("\r\n");
    print_hyphens(70, "\r\n");
    ClearConsoleAttributes();
    ConsolePrintf("Level:          '%i'\r\n", var->level);
    ConsolePrintf("Name:           '%s'\r\n", var->name);
    // Room for 50 characters and the terminator, which is why the copy stops at n equal to 50.
    char text[51];
    size_t n = 0;
    for (const char* p = value ? value : ""; *p && n < 50; ++p, ++n)
        text[n] = static_cast<unsigned char>(*p) < 32 ? '.' : *p;
    text[n] = 0;
    ConsolePrintf("Value:          '%s'\r\n", text);
    // Types outside 0 to 11 are printed in a warning colour, with the raw number beside the type
    // name.
    bool odd_type = var->type < 0 || var->type > 11;
    if (odd_type) SetTextAttribute(12);
    ConsolePrintf("Type:            %i (%s)\r\n", var->type, moxelVarTypeName(var->type));
    if (odd_type) ClearConsoleAttributes();
    ConsolePrintf("Subscript:      '%-.50s'...\r\n", var->subscript ? var->subscript : "<NULL>");
    ConsolePrintf("Size:            %i\r\n", var->size);
    uint64_t variant_word = 0;
    // The raw bytes of the variant are copied into an integer for display. Copying avoids reading
    // the byte storage through a pointer of another type, and variant must hold at least 8 bytes.
    memcpy(&variant_word, var->variant, sizeof variant_word);
    ConsolePrintf("List:          0x%" PRIxPTR "\r\n", address_of(var->list));
    ConsolePrintf("Stack:         0x%" PRIxPTR "\r\n", address_of(var->stack));
    ConsolePrintf("Table:         0x%" PRIxPTR "\r\n", address_of(var->table));
    ConsolePrintf("Variant:       0x%" PRIx64 "\r\n", variant_word);
    ConsolePrintf("Parent:        0x%" PRIxPTR "\r\n", address_of(var->parent));
    ConsolePrintf("Next->:        0x%" PRIxPTR "\r\n", address_of(var->next));
    ConsolePrintf("Changed:         %i\r\n", var->changed);
    ConsolePrintf("is_pointer       %i\r\n", var->is_pointer);
    ConsolePrintf("is_constant      %i\r\n", var->is_constant);
    ConsolePrintf("is_protected     %i\r\n", var->is_protected);
    ConsolePrintf("ignore_case      %i\r\n", var->ignore_case);
    SetTextAttribute(13);
    print_hyphens(70, "\r\n");
    ClearConsoleAttributes();
    ConsolePrintf("\r\n");
    moxelSetResult(interp, "1", 1);
    return MOXEL_OK;
}

// ---- dump ---------------------------------------------------------------------------------------

namespace {

bool key_pressed() {
    // Off a terminal there is no one to press a key (and at the end of input a key read answers at
    // once): only a terminal stops the dump.
    if (!keys_input_is_terminal() || !keys_pending()) return false;
    // The key is consumed, so the one that stopped the dump is not left for the next reader of the
    // keyboard.
    keys_read();
    return true;
}

// One shown byte of the ASCII column (colours restored after each).
void print_dump_char(unsigned char c) {
    if (c == '\r') {
        ConsolePrintf("%c", 0x11);
    } else if (c == '\n') {
        ConsolePrintf("%c", static_cast<char>(0xD9));
    } else if (c == 0 || c < 32 || c > 127) {
        uint16_t before = GetTextAttribute();
        // Zero bytes get a colour of their own, which tells them from other unprintable bytes
        // although both appear as a dot.
        SetTextAttribute(c == 0 ? 12 : 15);
        ConsolePrintf(".");
        SetTextAttribute(before);
    } else {
        ConsolePrintf("%c", c);
    }
}

// The hex dump of length bytes at data. Rows keep 16 columns; cells past the data stay blank (the
// bytes there belong to nobody). False when the data could not be read.
bool hex_dump(uintptr_t data, size_t length) {
    // The last row has the highest address, so its width serves for the whole dump. With 40 bytes
    // it starts at offset 32. The test for 0 keeps length - 1 from wrapping around.
    uintptr_t last_row = data + (length > 0 ? (length - 1) / 16 * 16 : 0);
    int width = hex_width(last_row);
    ConsolePrintf("\r\n Address%*s    0  1  2  3  4  5  6  7    8  9  A  B  C  D  E  F  ASCII\r\n", width - 8, "");
    ConsolePrintf(" --------%s  -----------------------   -----------------------  ----------------\r\n",
                  std::string(static_cast<size_t>(width - 8), '-').c_str());
    for (size_t offset = 0; offset < length; offset += 16) {
        unsigned char row[16];
        // The last row may be short: 40 bytes give rows of 16, 16 and 8.
        size_t have = length - offset < 16 ? length - offset : 16;
        // Each row is first copied into a local buffer by a read that can fail, instead of being
        // read directly from the address. Rows printed before a failure stay on the screen.
        if (!moxelReadMemory(data + offset, row, have)) return false;
        ConsolePrintf(" %*.*" PRIxPTR "  ", width, width, data + offset);
        for (size_t i = 0; i < 16; ++i) {
            // The dash splits the row into two groups of eight, matching the gap in the heading.
            if (i == 8) ConsolePrintf("- ");
            if (i < have) ConsolePrintf("%2.2X ", row[i]);
            else ConsolePrintf("   ");
        }
        ConsolePrintf(" ");
        for (size_t i = 0; i < 16; ++i) {
            if (i < have) print_dump_char(row[i]);
            else ConsolePrintf(" ");
        }
        ConsolePrintf("\r\n");
        // A key press ends the dump early, and the function still returns true because a stop at
        // the user's wish is not a read error.
        if (key_pressed()) break;
    }
    return true;
}

void print_parent_chain(moxelVar* var, const char* value) {
    // A record without a parent gets one line and no table.
    if (!var->parent) {
        ConsolePrintf("\r\n * Var %i::'%s' has no parents\n", var->level, var->name);
        return;
    }
    ConsolePrintf("\r\n \xDA Parents of %i::%s (0x%" PRIxPTR " / %" PRIuPTR "):\r\n", var->level, var->name,
                  address_of(var), address_of(var));
    ConsolePrintf(" \xC3 Value: '%-.65s'\r\n", value ? value : "");
    ConsolePrintf(" \xB3\r\n");
    ConsolePrintf(" \xB3 Lvl::Variable Name           This       -> Parent      Type   Const\r\n");
    ConsolePrintf(" \xB3 %s\r\n", std::string(68, '-').c_str());
    // The number of steps is limited, so a parent chain that loops back on itself still comes to
    // an end.
    int guard = 0;
    for (moxelVar* up = var->parent; up && guard < 10000; up = up->parent, ++guard) {
        // The last parent gets a different branch character and no continuation line below it.
        bool last = !up->parent;
        ConsolePrintf(" %c\xC4%3i::%-20.20s\t0x%8.8" PRIxPTR " -> 0x%8.8" PRIxPTR "  %-.10s   %s\r\n",
                      last ? 0xC0 : 0xC3, up->level, up->name ? up->name : "", address_of(up), address_of(up->parent),
                      moxelVarTypeName(up->type), up->is_constant ? "True" : "False");
        ConsolePrintf(last ? "   " : " \xB3 ");
        ConsolePrintf("  Value: '%-.65s'\r\n", up->value ? up->value : "");
    }
    ConsolePrintf("\r\n");
}

int dump_script(moxelInterp* interp, bool echo, bool crlf) {
    if (!g_loaded_script || !*g_loaded_script) {
        moxelReportError(interp, "No script loaded\r\n");
        return MOXEL_ERROR;
    }
    // With -echo the script becomes the result in one piece and nothing is printed.
    if (echo) {
        moxelSetResultText(interp, g_loaded_script, strlen(g_loaded_script));
        return MOXEL_OK;
    }
    // Lines end at LF; a CR before it goes with the line end.
    std::vector<std::string> lines;
    const char* p = g_loaded_script;
    while (*p) {
        const char* end = strchr(p, '\n');
        size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
        // For "a\r\nb" the first line has n 2 and keep 1, which stores "a", and p moves on by 3 to
        // "b". A line feed at the very end adds no empty line.
        size_t keep = n > 0 && p[n - 1] == '\r' ? n - 1 : n;
        lines.emplace_back(p, keep);
        p += end ? n + 1 : n;
    }
    // The pointers are taken once lines is complete. Growing the vector moves its strings, which
    // would leave earlier data() pointers dangling. lines must also outlive the call below.
    std::vector<char*> texts;
    for (std::string& line : lines) texts.push_back(line.data());
    moxelListProcs(interp, texts.data(), static_cast<int>(texts.size()), crlf ? 1 : 0, 1);
    return MOXEL_OK;
}

}  // namespace

// dump ?variable? ?-echo? ?-crlf?
int moxelCommandDump(moxelInterp* interp, int argc, char** argv, void*) {
    bool echo = false, crlf = false;
    const char* target = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A word that begins with "-" is not taken as the variable, whether or not it is a known
        // option. Among the others the first one counts.
        if (argv[i][0] == '-') {
            if (same_nocase(argv[i], "-echo")) echo = true;
            else if (same_nocase(argv[i], "-crlf")) crlf = true;
        } else if (!target) {
            target = argv[i];
        }
    }
    moxelClearResult(interp);
    // Without a variable the command shows the loaded script. -echo and -crlf matter in that case
    // alone.
    if (!target) return dump_script(interp, echo, crlf);
    std::string name(target, moxelElementNameLength(target));
    moxelVar* var = frame_record(interp, name.c_str());
    if (!var) {
        moxelReportError(interp, "%s: Variable '%-.60s' not found at level %i in %s\r\n", argv[0], name.c_str(),
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelVar* shown = shown_record(var);
    const char* value = shown_value(var);
    bool is_struct = shown->type == VAR_STRUCT;
    uintptr_t data = 0;
    size_t length = 0;
    if (is_struct) {
        // A struct's value is the address of its block, written as a decimal number. The dump
        // shows that block and not the text of the number.
        data = value ? static_cast<uintptr_t>(strtoull(value, nullptr, 10)) : 0;
        length = shown->size > 0 ? static_cast<size_t>(shown->size) : 0;
    } else if (value) {
        data = address_of(value);
        // For other types the bytes of the value text itself are dumped. The recorded size is
        // preferred, and strlen serves when the size is not positive.
        length = shown->size > 0 ? static_cast<size_t>(shown->size) : strlen(value);
    }
    // Reached by a struct without a block and by other variables without a value. The word
    // "block-" in the message tells the two apart.
    if (data == 0) {
        moxelReportError(interp, "%s: Struct '%-.60s' has NULL %saddress at level %i in %s\r\n", argv[0],
                         name.c_str(), is_struct ? "block-" : "", moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The whole range is tested before the heading is printed, so an address that cannot be read
    // gives a plain error and no half-finished display.
    if (!moxelMemoryReadable(data, length)) {
        moxelReportError(interp, "\n%s: Invalid memory access at %" PRIuPTR " at level %i in %s\r\n", argv[0], data,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* kind = shown->type == VAR_ARRAY    ? "array"
                       : is_struct                 ? "struct"
                       : shown->type == VAR_STACK  ? "stack"
                       : shown->is_pointer         ? "pvar"
                                                   : "var";
    ConsolePrintf("\r\n %s '%s' level %i (0x%" PRIxPTR ") data @%" PRIuPTR " (0x%" PRIxPTR ")\n ", kind, var->name,
                  var->level, address_of(var), data, data);
    if (is_struct) {
        // A struct without a member list shows -1, which differs from an empty list with 0
        // members.
        ConsolePrintf(", %li member(s)\r\n", shown->list ? static_cast<long>(shown->list->count) : -1L);
        int number = 0;
        for (linked_list_node* node = shown->list ? shown->list->head : nullptr; node; node = node->next) {
            const char* member = node->key.vt == LL_TEXT && node->key.text() ? node->key.text() : "";
            // The list holds member names, and each is looked up as a variable whose value is the
            // member's decimal address. A member without such a variable is shown with address 0
            // and 0 bytes.
            moxelVar* rec = frame_record(interp, member);
            uint64_t address = rec && rec->value ? strtoull(rec->value, nullptr, 10) : 0;
            ConsolePrintf(" %c %i:'->%s'\t=> %" PRIu64 " (0x%" PRIx64 ") %li byte(s)\r\n", node->next ? 0xC3 : 0xC0,
                          ++number, member, address, address, rec ? static_cast<long>(rec->size) : 0L);
        }
    } else if (shown->type == VAR_DICTIONARY) {
        ConsolePrintf(" (Dictionary data not shown. Use: dict walk dictname)\r\n");
    } else if (shown->type == VAR_ARRAY) {
        ConsolePrintf(" (Array data not shown. Use: array walk arrayname)\r\n");
    } else if (shown->type == VAR_STACK && shown->stack) {
        ConsolePrintf("%li size, %li item(s)\r\n", static_cast<long>(shown->stack->size()),
                      static_cast<long>(shown->stack->count()));
    } else {
        ConsolePrintf("\r\n");
    }
    // The read can still fail although the range was tested above, so the answer has to be checked
    // again.
    if (!hex_dump(data, length)) {
        moxelReportError(interp, "\n%s: Invalid memory access at %" PRIuPTR " at level %i in %s\r\n", argv[0], data,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Uses the named record and not its target, so for a link the chain starts at the link.
    print_parent_chain(var, value);
    return MOXEL_OK;
}

// dumpmem address ?length?
int moxelCommandDumpMem(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int64_t given = atoi64(argv[1]);
    // A negative address becomes 0, which the test below rejects along with a real 0.
    uintptr_t address = given < 0 ? 0 : static_cast<uintptr_t>(given);
    int64_t n = argc >= 3 ? atoi64(argv[2]) : 1;
    // A negative length counts by its size, so -16 dumps 16 bytes. Negating as unsigned also works
    // for the smallest 64-bit number, whose positive form does not fit in int64_t.
    uint64_t length = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    moxelClearResult(interp);
    // Shared by the early test and a failed read in the loop. It repeats the address as the caller
    // wrote it.
    auto invalid = [&]() {
        moxelReportError(interp, "\n%s: Invalid memory access at %s at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    };
    // The middle test catches a range that wraps past the top of the address space. It has to come
    // before the readability test, which is given address and length without any notion of such a
    // wrap.
    if (address == 0 || address + length < address || !moxelMemoryReadable(address, length)) return invalid();
    ConsolePrintf("--------------------------------\r\n");
    ConsolePrintf("-- Memory Dump at @0x%" PRIxPTR " --\r\n", address);
    ConsolePrintf("--------------------------------\r\n");
    ConsolePrintf("Address  0  1  2  3  4  5  6  7\r\n");
    ConsolePrintf("%" PRIxPTR "\t", address);
    for (uint64_t offset = 0; offset < length; offset += 8) {
        unsigned char row[8];
        // Twenty bytes give rows of 8, 8 and 4.
        size_t have = length - offset < 8 ? static_cast<size_t>(length - offset) : 8;
        // The first row's address was printed ahead of the loop, so later rows alone begin with a
        // line break and an address.
        if (offset > 0) ConsolePrintf("\r\n%" PRIxPTR "\t", address + offset);
        if (!moxelReadMemory(address + offset, row, have)) {
            ConsolePrintf("\r\n");
            return invalid();
        }
        // Cells past the asked length stay blank: those bytes were not asked for.
        for (size_t i = 0; i < 8; ++i) {
            if (i < have) ConsolePrintf("%2.2x ", row[i]);
            else ConsolePrintf("   ");
        }
        ConsolePrintf("  ");
        for (size_t i = 0; i < have; ++i) {
            unsigned char c = row[i];
            if (c == '\r') ConsolePrintf("%c", 0x11);
            else if (c == '\n') ConsolePrintf("%c", static_cast<char>(0xD9));
            else if (c < 16 || c > 127) ConsolePrintf(".");
            else ConsolePrintf("%c", c);
        }
    }
    ConsolePrintf("\r\n");
    ConsolePrintf("--------------------------------\r\n");
    return MOXEL_OK;
}

// ---- type, chain, varname, swap ---------------------------------------------------------------

// type text ?-var?
int moxelCommandType(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // -var is recognised as the third word only. It asks about variables alone, so neither a plain
    // value nor a word that names no variable is classified by its text.
    bool var_only = argc >= 3 && strcmp(argv[2], "-var") == 0;
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    std::string answer;
    if (var) {
        // The range test relies on the order of the type constants, with the kinds that have a
        // name of their own lying between VAR_CONST and VAR_STACK.
        if (var->type >= VAR_CONST && var->type <= VAR_STACK) {
            answer = std::string(var->is_constant ? "const " : "") + moxelVarTypeName(var->type);
        } else if (var->is_constant) {
            answer = "const";
        } else if (!var_only) {
            char kind[256];
            std::string value = var->value ? var->value : "";
            // A plain variable is described by what its value looks like. Text that fits no kind
            // is undefined.
            answer = moxelValueType(value.c_str(), kind, sizeof kind) ? kind : "undefined";
        } else {
            answer = "undefined";
        }
    } else if (var_only) {
        answer = "undefined";
    } else {
        char kind[256];
        // The word names no variable, so it is classified itself: `type 12` looks at the text "12"
        // when there is no variable of that name.
        answer = moxelValueType(argv[1], kind, sizeof kind) ? kind : "undefined";
    }
    moxelSetResultText(interp, answer.data(), answer.size());
    return MOXEL_OK;
}

// chain name ?default? ?-depth n?
int moxelCommandChain(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* fallback = nullptr;
    int32_t depth = 0;
    // The first word that is not part of -depth is the default. A negative depth becomes 0, which
    // means no limit.
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-depth") == 0 && i + 1 < argc) {
            depth = atol32(argv[++i]);
            if (depth < 0) depth = 0;
        } else if (!fallback) {
            fallback = argv[i];
        }
    }
    // Each step holds its own copy; a text met before ends the walk (a cycle of names).
    std::string current = argv[1];
    std::set<std::string> seen{current};
    std::string last;
    bool reached = false;
    // With a holding b, b holding c and c holding hello, the walk ends at hello because no
    // variable has that name. With -depth 2 it ends at c.
    for (int32_t steps = 0;;) {
        const char* value = moxelDeref(interp, current.c_str());
        if (!value) break;
        last = value;
        reached = true;
        if (depth > 0 && ++steps >= depth) break;
        // last is already updated when a repeat is found, so for a holding b and b holding a the
        // result is a.
        if (!seen.insert(last).second) break;
        current = last;
    }
    // True only when the first name had no value at all. A chain that breaks off later still
    // answers with the last text it found.
    if (!reached) {
        if (fallback) {
            moxelSetResultText(interp, fallback, strlen(fallback));
            return MOXEL_OK;
        }
        moxelClearResult(interp);
        moxelReportError(interp, "%s: No intermediate variable '%s' at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        // Cleared once more after the report, so that the failure leaves an empty result.
        moxelClearResult(interp);
        return MOXEL_ERROR;
    }
    moxelSetResultText(interp, last.data(), last.size());
    return MOXEL_OK;
}

// varname text
int moxelCommandVarName(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* text = argv[1];
    // Only a leading "::" is dropped, and the name need not belong to an existing variable.
    if (text[0] == ':' && text[1] == ':') text += 2;
    moxelSetResultText(interp, text, moxelElementNameLength(text));
    return MOXEL_OK;
}

namespace {

template <typename T>
void swap_field(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

// Such a record has no container attached and holds just its text, so exchanging the value and its
// companion fields is a complete swap for it.
bool plain_value(const moxelVar* var) { return var->type == VAR_AUTO && !var->table && !var->stack && !var->list; }

}  // namespace

// swap name1 name2
int moxelCommandSwap(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return moxelWrongArgs(interp, argc, argv);
    moxelClearResult(interp);
    moxelVar* a = moxelGetVar(interp, argv[1], -1);
    if (!a) {
        ConsolePrintf("%s: '%s' not found\r\n", argv[0], argv[1]);
        return MOXEL_ERROR;
    }
    moxelVar* b = moxelGetVar(interp, argv[2], -1);
    if (!b) {
        ConsolePrintf("%s: '%s' not found\r\n", argv[0], argv[2]);
        return MOXEL_ERROR;
    }
    if (a->is_constant || b->is_constant) {
        ConsolePrintf("%s: Can't swap const values\r\n", argv[0]);
        return MOXEL_ERROR;
    }
    // Two names can lead to the same record, and then there is nothing to exchange. The constant
    // test comes first, so a constant is refused even against itself.
    if (a == b) return MOXEL_OK;
    // A record with both a parent and a subscript stands for an array element, which can take a
    // text but not a list, stack or table.
    bool element_link = (a->parent && a->subscript) || (b->parent && b->subscript);
    if (element_link && !(plain_value(a) && plain_value(b))) {
        ConsolePrintf("%s: Can't swap an array element with '%s'\r\n", argv[0],
                      (a->parent && a->subscript) ? argv[2] : argv[1]);
        return MOXEL_ERROR;
    }
    // The records keep their names, places and links and exchange what the names show (value,
    // type and flags), so every link and remembered lookup stays right.
    swap_field(a->value, b->value);
    swap_field(a->size, b->size);
    // These fields travel with the value pointer. Left behind, they would describe the text that
    // now belongs to the other record.
    swap_field(a->text_len, b->text_len);
    swap_field(a->text_len_of, b->text_len_of);
    swap_field(a->split, b->split);
    swap_field(a->split_of, b->split_of);
    swap_field(a->form, b->form);
    swap_field(a->form_of, b->form_of);
    // When an element is involved both records were found to be plain, so their type and container
    // pointers are equal already. Their flags and variant stay where they are.
    if (!element_link) {
        swap_field(a->type, b->type);
        swap_field(a->is_pointer, b->is_pointer);
        swap_field(a->ignore_case, b->ignore_case);
        swap_field(a->list, b->list);
        swap_field(a->stack, b->stack);
        swap_field(a->table, b->table);
        // The variant is an array and cannot be assigned, so it is exchanged bytewise through a
        // buffer of the same size.
        unsigned char variant[sizeof a->variant];
        memcpy(variant, a->variant, sizeof variant);
        memcpy(a->variant, b->variant, sizeof variant);
        memcpy(b->variant, variant, sizeof variant);
    }
    // The links are refreshed after the exchange is complete, since each call has to see the
    // record's final value.
    moxelRefreshLinks(a);
    moxelRefreshLinks(b);
    a->changed = 1;
    b->changed = 1;
    // The generation goes up in the current frame and in its parents through to the root, because
    // either record may live in an outer frame.
    for (moxelCallFrame* frame = interp->callframe; frame; frame = frame->parent) ++frame->var_gen;
    return MOXEL_OK;
}
