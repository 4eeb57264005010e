// The info command (see info.h).
#include "commands/info.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/cmd_management.h"
#include "commands/escapes.h"
#include "commands/list_build.h"
#include "core/list_text.h"
#include "commands/options_help.h"
#include "core/errors.h"
#include "core/procs.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/files.h"
#include "lib/hash_table.h"
#include "lib/system.h"
#include "platform/random_source.h"
#include "platform/system_metrics.h"

namespace {

// Answers the info command by comparing its subcommand word, in any letter case, with a chain of
// names. The number of words picks the path: none gives a summary, one goes to info_one, more go
// to info_more, so level alone gives the current depth while level with a number gives the words
// of a call. Answers are computed here from the interpreter's frames, variables and procedure
// records, or come from another command's handler, which gets argv shifted by one so that the
// subcommand stands as its word 0. Either way the answer is left in the interpreter's result and
// the return value tells only success or failure. Heap texts reach the result through set_owned,
// which also frees them.
bool is(const char* word, const char* name) { return strcasecmp(word, name) == 0; }

void set_text(moxelInterp* interp, const std::string& text) { moxelSetResultText(interp, text.data(), text.size()); }

// A heap text as the result ("" for NULL), freed.
void set_owned(moxelInterp* interp, char* text) {
    moxelSetResultText(interp, text ? text : "", text ? strlen(text) : 0);
    free(text);
}

// Climbs the parent links from the current frame to the one without a parent, whose variables are
// the globals. Gives NULL only when the interpreter has no frame at all; set_var_names takes that
// as a frame without variables.
moxelCallFrame* root_frame(moxelInterp* interp) {
    moxelCallFrame* frame = interp->callframe;
    while (frame && frame->parent) frame = frame->parent;
    return frame;
}

// The global exe_name's value; NULL when the variable is missing.
const char* exe_name_value(moxelInterp* interp) {
    moxelVar* var = moxelGetVar(interp, "::exe_name", 0);
    // A variable that exists without a value gives the empty text, so NULL keeps its single
    // meaning.
    return var ? (var->value ? var->value : "") : nullptr;
}

// Runs another command's handler with info's words from the subcommand on; word 0 becomes that
// command's own spelling of the subcommand (info matches it in any letter case).
int forward(moxelInterp* interp, const char* command, const char* word, int argc, char** argv) {
    moxelCmd* cmd = moxelGetCommand(interp, command);
    // Both a missing command and one without a handler end here; the error names the info word as
    // well as the command it needed.
    if (!cmd || !cmd->handler) {
        moxelReportError(interp, "info %s: Command '%s' not found at level %i in %s\r\n", word, command, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Only the pointers are copied: word 0 can be replaced without touching the caller's argv,
    // while the other words are still the caller's own texts.
    std::vector<char*> words(argv, argv + argc);
    // A writable copy, because the handler takes char* words. It must live until the handler
    // returns, since words[0] points into it.
    std::string spelled = word;
    words[0] = spelled.data();
    // The closing NULL ends the array as in a C argv; argc does not count it.
    words.push_back(nullptr);
    return cmd->handler(interp, argc, words.data(), cmd->privdata);
}

// The subcommands answered by the hostname command, given the subcommand and an adapter number.
const char* const hostname_items[] = {
    "adapter_id",  "adapter_index", "adapter_name",  "adapter_type", "dhcp_enabled",   "dhcp_end",    "dhcp_server",
    "dhcp_start",  "domain",        "fmac_address",  "gateway",      "hostname",       "ip_address",  "mac_address",
    "netmask",     "primary_dns",   "primary_wins",  "secondary_dns", "secondary_wins",
};

// Gives back the table's spelling and not the caller's, so that forward can pass on the exact
// name: GATEWAY comes back as gateway. NULL lets info_more go on to its next test.
const char* hostname_item(const char* word) {
    for (const char* item : hostname_items)
        if (is(word, item)) return item;
    return nullptr;
}

// ---- Answers computed here --------------------------------------------------------------------------

void set_disks(moxelInterp* interp) {
    std::string letters;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char drive[3] = {letter, ':', 0};
        int type = GetDiskType(drive);
        // A type outside 2 to 6 leaves the letter out of the answer.
        if (type < 2 || type > 6) continue;
        if (!letters.empty()) letters += ' ';
        letters += letter;
    }
    // With no drive found the answer is the two characters {}, an empty list element, and not an
    // empty text.
    set_text(interp, letters.empty() ? "{}" : letters);
}

// A memory figure named by a word beginning with "mem"; "0" for any other such word and when the
// figures cannot be had.
void set_memory_figure(moxelInterp* interp, const char* word) {
    sys_memory_status memory;
    bool known = sys_get_memory_status(&memory);
    // The chain below only takes the address of a field. The value is read later, and only when
    // known says that the structure was filled. NULL means the word names none of these fields.
    const uint64_t* figure = nullptr;
    if (is(word, "memtotal")) figure = &memory.total_physical;
    else if (is(word, "memavail")) figure = &memory.available_physical;
    else if (is(word, "memtotalpage")) figure = &memory.total_page;
    else if (is(word, "memavailpage")) figure = &memory.available_page;
    else if (is(word, "memtotalvirtual")) figure = &memory.total_virtual;
    else if (is(word, "memavailvirtual")) figure = &memory.available_virtual;
    char text[48] = "0";
    if (known && figure) {
        snprintf(text, sizeof text, "%" PRIu64, *figure);
    } else if (known && is(word, "mempercentfree") && memory.total_physical > 0) {
        double percent =
            static_cast<double>(memory.available_physical) / static_cast<double>(memory.total_physical) * 100.0;
        snprintf(text, sizeof text, "%.2f", percent);
    }
    moxelSetResult(interp, text, 0);
}

// The variable names of a frame, filtered and sorted ignoring letter case.
int set_var_names(moxelInterp* interp, const char* command, moxelCallFrame* frame, const char* pattern, bool nocase,
                  bool constants_only) {
    // Holds pointers to the variables' own names, not copies, so the variables must stay in place
    // until the list has been built from them.
    std::vector<char*> names;
    for (moxelVar* var = frame ? frame->vars : nullptr; var; var = var->next) {
        if (!var->name) continue;
        if (pattern && !WildcardMatch(var->name, pattern, nocase ? 1 : 0)) continue;
        // With constants_only a variable passes when it is marked constant itself or when the
        // variable that moxelVarTarget gives for it is.
        if (constants_only && !var->is_constant && !moxelVarTarget(var)->is_constant) continue;
        names.push_back(var->name);
    }
    char* list = nullptr;
    if (moxelMakeListChecked(interp, command, names.data(), static_cast<int>(names.size()), &list) != MOXEL_OK)
        return MOXEL_ERROR;
    size_t too_long = 0;
    char* sorted = list ? moxelSortList(list, 1, 1, 0, 0, &too_long) : nullptr;
    free(list);
    // NULL from the sort is a failure only when too_long was set. Without it, as when there was no
    // list to sort, the result becomes the empty text.
    if (!sorted && too_long) {
        moxelCheckValueSize(interp, too_long, command);
        return MOXEL_ERROR;
    }
    set_owned(interp, sorted);
    return MOXEL_OK;
}

// Takes the words after the subcommand in any order. The first one without a leading dash is the
// pattern; further plain words and unknown options are passed over. The options must be in lower
// case, unlike the subcommand words. So "info vars -const a*" lists the constants whose names
// begin with a.
int vars_with_options(moxelInterp* interp, const char* command, moxelCallFrame* frame, int argc, char** argv) {
    const char* pattern = nullptr;
    bool nocase = false, constants_only = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            if (!pattern) pattern = argv[i];
        } else if (strcmp(argv[i], "-nocase") == 0) {
            nocase = true;
        } else if (strcmp(argv[i], "-const") == 0) {
            constants_only = true;
        }
    }
    // When only options were given, * stands in for the pattern and lets the names through, so
    // -const alone lists the constants of the frame.
    return set_var_names(interp, command, frame, pattern ? pattern : "*", nocase, constants_only);
}

void set_script(moxelInterp* interp) { set_owned(interp, moxelEscape(g_script_name)); }

void set_script_path(moxelInterp* interp) {
    if (!g_script_name[0]) {
        moxelSetResult(interp, "{}", 2);
        return;
    }
    char full[MAX_PATH_TEXT + 1] = "";
    char folder[MAX_PATH_TEXT + 1] = "";
    // folder starts empty, so a script name that cannot be turned into a full path still leaves a
    // defined text for the escape below.
    if (get_full_path(g_script_name, full)) get_path(full, folder, MAX_PATH_TEXT);
    set_owned(interp, moxelEscape(folder));
}

void set_proc_name(moxelInterp* interp) {
    moxelCallFrame* frame = interp->callframe;
    // Only a frame above level 0 with a name of its own gives one. Otherwise the empty text is
    // set, so that no earlier result stands as the answer.
    const char* name = frame && frame->level > 0 && frame->proc_name ? frame->proc_name : "";
    moxelSetResultText(interp, name, strlen(name));
}

void set_level(moxelInterp* interp) { moxelSetResultInt(interp, static_cast<int32_t>(moxelFrameLevel(interp))); }

// The procedure record of a name; reports and answers NULL when there is none.
moxelProc* find_proc(moxelInterp* interp, const char* name) {
    moxelCmd* cmd = moxelGetCommand(interp, name);
    if (!cmd) {
        moxelReportError(interp, "proc '%s' not defined at level %i in %s\r\n", name, moxelFrameLevel(interp), moxelProcName(interp));
        return nullptr;
    }
    // Bit 0 of flags marks a command whose privdata is a moxelProc. It must be tested before the
    // cast below, or the private data of another kind of command would be read as a procedure
    // record.
    if (!(cmd->flags & 1) || !cmd->privdata) {
        moxelReportError(interp, "proc '%s' data is empty at level %i in %s\r\n", name, moxelFrameLevel(interp), moxelProcName(interp));
        return nullptr;
    }
    return static_cast<moxelProc*>(cmd->privdata);
}

int proc_args(moxelInterp* interp, const char* command, const char* name) {
    moxelProc* proc = find_proc(interp, name);
    // find_proc has already reported the reason, so only the code is passed on.
    if (!proc) return MOXEL_ERROR;
    std::vector<char*> names;
    // Stands for a formal without a name, so that the later ones keep their positions in the list.
    // It is an array because the list maker takes char* and not const char*.
    char empty[] = "";
    // formals is tested along with the count, so a record without the array gives an empty list.
    for (int i = 0; i < proc->formal_count && proc->formals; ++i)
        names.push_back(proc->formals[i].name ? proc->formals[i].name : empty);
    char* list = nullptr;
    if (moxelMakeListChecked(interp, command, names.data(), static_cast<int>(names.size()), &list) != MOXEL_OK)
        return MOXEL_ERROR;
    set_owned(interp, list);
    return MOXEL_OK;
}

int proc_body(moxelInterp* interp, const char* name) {
    moxelProc* proc = find_proc(interp, name);
    if (!proc) return MOXEL_ERROR;
    const char* body = proc->body ? proc->body : "";
    moxelSetResultText(interp, body, strlen(body));
    return MOXEL_OK;
}

// Reads argv[2] (procedure), argv[3] (argument) and argv[4] (variable to set), so the caller must
// have checked for five words. It looks the procedure up itself instead of using find_proc,
// because an unknown name, or a procedure without formals, is no error here: the answer is 0 and
// the variable is left alone.
int proc_default(moxelInterp* interp, char** argv) {
    moxelCmd* cmd = moxelGetCommand(interp, argv[2]);
    moxelProc* proc = cmd && (cmd->flags & 1) ? static_cast<moxelProc*>(cmd->privdata) : nullptr;
    if (!proc || proc->formal_count < 1 || !proc->formals) {
        moxelSetResult(interp, "0", 1);
        return MOXEL_OK;
    }
    // Stays NULL both for an unknown argument and for one without a default. For formals a and {b
    // 5}, asking for b sets the variable to 5 and answers 1; asking for a sets it to the empty
    // text and answers 0.
    const char* value = nullptr;
    for (int i = 0; i < proc->formal_count && !value; ++i) {
        const moxelFormal& formal = proc->formals[i];
        if (formal.name && formal.default_value && strcmp(formal.name, argv[3]) == 0) value = formal.default_value;
    }
    // The default is copied first: setting the variable may run code that changes the procedure.
    std::string kept = value ? value : "";
    if (moxelSetVar(interp, argv[4], kept.c_str()) != 0) {
        moxelReportError(interp, "%s %s: Failed to set '%s' at level %i in %s\r\n", argv[0], argv[1], argv[4],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // value is only compared with NULL here: after the variable was set, the text it points to may
    // be gone.
    moxelSetResult(interp, value ? "1" : "0", 1);
    return MOXEL_OK;
}

int array_count(moxelInterp* interp, char** argv) {
    const char* name = argv[2];
    moxelVar* var = moxelGetVar(interp, name, -1);
    // The type is tested before the table is looked at, which gives a plain variable its own
    // message, apart from that of a missing array.
    if (var && var->type != VAR_ARRAY) {
        moxelReportError(interp, "%s: '%s' is not an array at level %i in %s\r\n", argv[0], name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!var || !var->table) {
        moxelReportError(interp, "%s: Array '%s' does not exist at level %i in %s\r\n", argv[0], name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The count comes from walking the bucket chains, because keys beginning with / are left out
    // of it: an array with the keys a, b and /c answers 2. Nodes without a key are skipped too.
    int32_t count = 0;
    hash_table* table = var->table;
    hash_node** buckets = table->table();
    for (int32_t i = 0; buckets && i < table->table_size; ++i)
        for (hash_node* node = buckets[i]; node; node = node->next)
            if (node->key && node->key[0] != '/') ++count;
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

int call_level(moxelInterp* interp, char** argv) {
    // Levels are counted from 1 here but from 0 in the frames, and a number below 1 is relative to
    // the current level. At level 3, 1 seeks frame level 0, 4 seeks level 3 itself, 0 becomes 3
    // and seeks level 2, and -1 becomes 2 and seeks level 1. A word that is no number reads as 0.
    int64_t n = strtoll(argv[2], nullptr, 10);
    int current = moxelFrameLevel(interp);
    if (n < 1) n += current;
    // A relative number reaching below the outermost level is held at 0, so only the upper end
    // needs a test.
    int64_t sought = n - 1 > 0 ? n - 1 : 0;
    if (sought > current) {
        moxelReportError(interp, "%s %s: Invalid callframe reference %li at level %i in %s\r\n", argv[0], argv[1],
                         static_cast<long>(sought), current, moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Follows the parent links to the frame of the sought level; the search ends with NULL when
    // there is none.
    moxelCallFrame* frame = interp->callframe;
    while (frame && frame->level != sought) frame = frame->parent;
    char* list = nullptr;
    if (frame && frame->argc > 0 && frame->argv &&
        moxelMakeListChecked(interp, argv[0], frame->argv, frame->argc, &list) != MOXEL_OK)
        return MOXEL_ERROR;
    // A missing frame, a frame without words and an empty list all meet in this one error, so a
    // successful answer has at least one character. free accepts the NULL of the first two cases.
    if (!list || !*list) {
        free(list);
        moxelReportError(interp, "%s %s: Failed to locate level %s at level %i in %s\r\n", argv[0], argv[1], argv[2],
                         current, moxelProcName(interp));
        return MOXEL_ERROR;
    }
    set_owned(interp, list);
    return MOXEL_OK;
}

void set_summary(moxelInterp* interp) {
    std::string text = "Tcl Version\t1.27\r\n";
    // Three zeros ask for the long form, with the system's name, the build and the bits. A NULL or
    // empty text only drops this line from the summary.
    if (char* version = moxelWindowsVersionText(0, 0, 0)) {
        if (*version) text += std::string("Windows:\t") + version + "\r\n";
        free(version);
    }
    const char* exe = exe_name_value(interp);
    if (exe && *exe) {
        // moxelUnescape works in place, so it gets a copy; otherwise it would change the value of
        // the variable itself.
        char* plain = moxelCopyText(exe);
        moxelUnescape(plain);
        text += std::string("Executable:\t") + plain + "\r\n";
        free(plain);
    }
    char line[48];
    // The longest line, with an eleven-character negative number, takes 24 bytes with its
    // terminator, well within the 48.
    snprintf(line, sizeof line, "Commands:\t%" PRId32 "\r\n", static_cast<int32_t>(interp->command_counter));
    text += line;
    set_text(interp, text);
}

int unknown_argument(moxelInterp* interp, char** argv) {
    moxelReportError(interp, "%s: Unknown argument '%s' at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// info with exactly one word.
int info_one(moxelInterp* interp, int argc, char** argv) {
    const char* word = argv[1];
    // sub and subc leave out the word info: for "info procs" subc is 1 and sub[0] is procs, the
    // layout the other handlers expect.
    char** sub = argv + 1;
    int subc = argc - 1;
    if (is(word, "commands")) return moxelCommandCommands(interp, subc, sub, nullptr);
    if (is(word, "procs")) return moxelCommandProcs(interp, subc, sub, nullptr);
    if (is(word, "functions")) return moxelCommandFunctions(interp, subc, sub, nullptr);
    if (is(word, "is_elevated")) return forward(interp, "is_elevated", "is_elevated", subc, sub);
    if (is(word, "username")) return forward(interp, "username", "username", subc, sub);
    if (is(word, "adapter_count")) return forward(interp, "hostname", "adapter_count", subc, sub);
    if (is(word, "hostname")) return forward(interp, "hostname", "hostname", subc, sub);
    // From here on, branches that cannot fail fill the result and fall through to the shared
    // MOXEL_OK at the end; those that can fail return their own code.
    if (is(word, "disks")) {
        set_disks(interp);
    } else if (is(word, "executablename") || is(word, "nameofexecutable")) {
        // Without the variable the answer is the empty text, never a result left standing.
        const char* exe = exe_name_value(interp);
        moxelSetResultText(interp, exe ? exe : "", exe ? strlen(exe) : 0);
    } else if (is(word, "vars") || is(word, "locals")) {
        // vars and locals mean the same thing: the variables of the current frame. The NULL
        // pattern skips the filter.
        return set_var_names(interp, argv[0], interp->callframe, nullptr, false, false);
    } else if (is(word, "globals")) {
        return set_var_names(interp, argv[0], root_frame(interp), nullptr, false, false);
    } else if (is(word, "patchlevel") || is(word, "is_dll")) {
        moxelSetResult(interp, "0", 1);
    } else if (is(word, "cmdcount")) {
        moxelSetResultInt(interp, interp->command_counter);
    } else if (is(word, "frame") || is(word, "level")) {
        set_level(interp);
    } else if (is(word, "is_networked")) {
        moxelSetResult(interp, sys_is_networked() ? "1" : "0", 1);
    } else if (is(word, "lib")) {
        moxelSetResult(interp, "/lib", 4);
    } else if (is(word, "winver")) {
        return moxelInfoWinver(interp, subc, sub);
    } else if (is(word, "script")) {
        set_script(interp);
    } else if (is(word, "scriptpath")) {
        set_script_path(interp);
    } else if (is(word, "tclversion")) {
        // The first line of set_summary spells out the same number; the two must be changed
        // together.
        moxelSetResult(interp, "1.27", 4);
    } else if (strncasecmp(word, "mem", 3) == 0) {
        // The test is on the first three letters only, so a new subcommand beginning with mem has
        // to be matched above it, or it would be answered here.
        set_memory_figure(interp, word);
    } else if (is(word, "monitorcount")) {
        moxelSetResultInt(interp, static_cast<int32_t>(sys_monitor_count()));
    } else if (is(word, "procname")) {
        set_proc_name(interp);
    } else if (is(word, "guid")) {
        set_owned(interp, moxelNewGuid());
    } else if (is(word, "args")) {
        // args needs a procedure name, so alone it is reported as a wrong call and not as an
        // unknown word.
        return moxelWrongArgs(interp, argc, argv);
    } else {
        return unknown_argument(interp, argv);
    }
    return MOXEL_OK;
}

// info with two or more words.
int info_more(moxelInterp* interp, int argc, char** argv) {
    const char* word = argv[1];
    char** sub = argv + 1;
    int subc = argc - 1;
    // The word and the command differ in name here: the handler of is_set runs with exists as its
    // word 0.
    if (is(word, "exists")) return forward(interp, "is_set", "exists", subc, sub);
    if (is(word, "procs")) return moxelCommandProcs(interp, subc, sub, nullptr);
    if (is(word, "commands")) return moxelCommandCommands(interp, subc, sub, nullptr);
    if (is(word, "argcount")) return array_count(interp, argv);
    if (is(word, "winver")) return moxelInfoWinver(interp, subc, sub);
    // proc_default reads argv[2] to argv[4] without a test of its own, hence exactly five words.
    if (is(word, "default")) return argc == 5 ? proc_default(interp, argv) : moxelWrongArgs(interp, argc, argv);
    if (is(word, "vars") || is(word, "locals")) return vars_with_options(interp, argv[0], interp->callframe, subc, sub);
    if (is(word, "globals")) return vars_with_options(interp, argv[0], root_frame(interp), subc, sub);
    if (is(word, "args")) return proc_args(interp, argv[0], argv[2]);
    if (is(word, "body")) return proc_body(interp, argv[2]);
    if (is(word, "disksize") || is(word, "disktype")) {
        // Only the first character counts, so C, C: and C:/data all ask about drive C:. An empty
        // word has no letter, and the answer is then 0 without asking the system.
        char drive[3] = {argv[2][0], ':', 0};
        if (is(word, "disksize"))
            moxelSetResultInt(interp, argv[2][0] ? get_disk_size(drive) : 0);
        else
            moxelSetResultInt(interp, static_cast<int32_t>(argv[2][0] ? GetDiskType(drive) : 0));
        return MOXEL_OK;
    }
    // Words after frame are ignored, whereas level with a further word is a different question,
    // answered by call_level below.
    if (is(word, "frame")) {
        set_level(interp);
        return MOXEL_OK;
    }
    // The remaining words go along: "info gateway 2" runs the hostname command with the words
    // gateway and 2.
    if (const char* item = hostname_item(word)) return forward(interp, "hostname", item, subc, sub);
    if (is(word, "level")) return call_level(interp, argv);
    return unknown_argument(interp, argv);
}

}  // namespace

// Gets the version number first, which is all that vernum wants, then builds the long text piece
// by piece. The caller frees the text.
char* moxelWindowsVersionText(uint16_t list, uint16_t vernum, uint16_t truever) {
    char number[48];
    uint32_t major = 0, minor = 0, build = 0;
    GetWindowsVersion(&major, &minor, &build);
    std::string version;
    // With truever the number is put together from the major and minor parts read above; otherwise
    // it is the text WindowsVersion hands out, which may be missing and then leaves version empty.
    if (truever) {
        snprintf(number, sizeof number, "%" PRId32 ".%" PRId32, static_cast<int32_t>(major), static_cast<int32_t>(minor));
        version = number;
    } else if (char* text = WindowsVersion()) {
        version = text;
        free(text);
    }
    // Leaves before the build is added. The NULL for an unknown version becomes an empty result in
    // set_owned.
    if (vernum) return version.empty() ? nullptr : moxelCopyText(version.c_str());

    std::string text;
    // The braces hold "Windows NAME" together as one list element despite its blank. The list form
    // drops the square brackets and parentheses used further down.
    if (list) text += '{';
    text += "Windows ";
    text += WindowsVersionName();
    if (list) text += '}';
    text += ' ';
    if (!list) text += '[';
    text += version;
    // The build is joined to the version here: 10.0 with build 19045 reads 10.0.19045.
    snprintf(number, sizeof number, ".%" PRId32, static_cast<int32_t>(WindowsBuildNumber()));
    text += number;
    if (!list) text += ']';
    text += ' ';
    const char* service_pack = WindowsSubVersionText();
    // Blanks at the end are cut before the test for an empty text, so a service pack text of
    // blanks alone counts as none and leaves no empty parentheses.
    std::string pack = service_pack ? service_pack : "";
    while (!pack.empty() && pack.back() == ' ') pack.pop_back();
    if (!pack.empty()) {
        if (!list) text += '(';
        // 13 is the length of "service pack " with its closing blank, so "Service Pack 2" is
        // shortened to SP2. Any other text is kept as it is.
        if (pack.size() >= 13 && strncasecmp(pack.c_str(), "service pack ", 13) == 0)
            text += "SP" + pack.substr(13);
        else
            text += pack;
        if (!list) text += ')';
        text += ' ';
    }
    // A 64-bit process runs on a 64-bit system; the run-time check answers only for a 32-bit one.
    text += sizeof(void*) == 8 || IsWin64() ? "64" : "32";
    if (!list) text += " bit";
    return moxelCopyText(text.c_str());
}

// Each option only raises a flag, so order and repeats do not matter, and other words are passed
// over. Together with -vernum, -list has no effect, because the version is returned before the
// list form is built.
int moxelInfoWinver(moxelInterp* interp, int argc, char** argv) {
    uint16_t list = 0, vernum = 0, truever = 0;
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "-list")) list = 1;
        else if (is(argv[i], "-vernum")) vernum = 1;
        else if (is(argv[i], "-truever")) truever = 1;
    }
    set_owned(interp, moxelWindowsVersionText(list, vernum, truever));
    return MOXEL_OK;
}

int moxelCommandInfo(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) {
        set_summary(interp);
        return MOXEL_OK;
    }
    // info_more gets at least three words, which is why its branches may read argv[2] without a
    // test.
    return argc == 2 ? info_one(interp, argc, argv) : info_more(interp, argc, argv);
}
