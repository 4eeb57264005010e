// jumps.cpp -- labels, jumps, subroutines and the program's ends.
#include "core/jumps.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/script_escapes.h"
#include "core/list_text.h"
#include "core/options.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/procs.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "platform/terminal.h"

namespace {

// Runs the script's jump and ending commands, which steer mostly through return codes. goto leaves
// its label in the interpreter's result and returns MOXEL_GOTO; the goto_block loop evaluates
// bodies, reads that result and moves its index to the matching label. A gosub entry inside a
// block stacks its own index so the loop can come back, while the gosub command calls a proc's
// handler directly. exit and die put a status in the result and return MOXEL_EXIT, which
// goto_block, like MOXEL_STOP, hands straight to its caller.
bool has_text(const char* text) { return text && *text; }

// Frees the split list on every way out of goto_block, including the early error returns.
struct owned_array {
    char** items = nullptr;
    int count = 0;
    ~owned_array() { free_string_array(&items, count); }
};

std::string folded(const char* text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(tolower_ascii(static_cast<unsigned char>(c)));
    return s;
}

// The labels of one goto_block run. Short programs are searched in order; longer ones get an
// index (first label of each name wins, as the search in order finds it).
struct label_index {
    char** items = nullptr;  // label i at items[2 * i]
    int count = 0;
    bool built = false;
    std::unordered_map<std::string, int> exact, nocase;

    static constexpr int LINEAR_LIMIT = 16;

    // emplace leaves a key that is already there alone, which is what keeps the first of two equal
    // labels. The names are copied into the maps, so labels must have their final text before the
    // first lookup.
    void build() {
        built = true;
        for (int i = 0; i < count; ++i) {
            exact.emplace(items[2 * i], i);
            nocase.emplace(folded(items[2 * i]), i);
        }
    }

    int find(const char* label, bool ignore_case) {
        if (count <= LINEAR_LIMIT) {
            for (int i = 0; i < count; ++i)
                if ((ignore_case ? strcasecmp(items[2 * i], label) : strcmp(items[2 * i], label)) == 0) return i;
            return -1;
        }
        if (!built) build();
        auto& map = ignore_case ? nocase : exact;
        auto it = ignore_case ? map.find(folded(label)) : map.find(label);
        return it == map.end() ? -1 : it->second;
    }
};

int label_not_found(moxelInterp* interp, const char* label) {
    moxelReportError(interp, "goto: label '%s' not found at level %i in %s\r\n", label, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

}  // namespace

int moxelCommandGoto(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelSetResult(interp, argv[1], 0);
    return MOXEL_GOTO;
}

int moxelCommandGotoBlock(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    owned_array list;
    list.count = moxelSplitList(argv[1], &list.items, 0);
    if (list.count < 2 || list.count % 2 != 0) {
        moxelReportError(interp, "%s: Invalid argument at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const int blocks = list.count / 2;
    for (int i = 0; i < blocks; ++i) {
        char*& label = list.items[2 * i];
        // A null label becomes an empty string, since strchr here and strcmp in the lookups need
        // real text.
        if (!label) {
            label = static_cast<char*>(calloc(1, 1));
            if (!label) fatal_exit("FATAL: out of memory in goto_block\r\n", MOXEL_FATAL_EXIT);
        }
        if (!strchr(label, '$')) continue;  // nothing a variable pass would change
        char* substituted = moxelSubst(interp, label, 1, 0, 0);
        if (substituted) {
            free(label);
            label = substituted;
        }
    }
    // Borrows the pointers that list owns, and is set up after substitution because that step
    // replaces label strings.
    label_index labels;
    labels.items = list.items;
    labels.count = blocks;
    Stack returns;  // made on the first gosub
    // Set by a gosub entry and cleared when the body it led to finishes; a goto out of that body
    // leaves it set, so the return happens after the body jumped to.
    bool pending = false;
    int code = MOXEL_OK;
    int at = 0;
    while (at < blocks) {
        const char* label = list.items[2 * at];
        const char* body = list.items[2 * at + 1] ? list.items[2 * at + 1] : "";
        const bool is_gosub = strcmp(label, "gosub") == 0;
        if (is_gosub || strcmp(label, "goto") == 0) {
            int target = labels.find(body, false);
            if (target < 0) return label_not_found(interp, body);
            if (is_gosub) {
                if (!returns.valid() && !returns.init(MOXEL_GOSUB_DEPTH, 0))
                    fatal_exit("FATAL: out of memory in goto_block\r\n", MOXEL_FATAL_EXIT);
                // The index of the gosub entry itself is pushed; the later pop is followed by
                // ++at. With gosub at 2 and its target at 5, body 5 runs, 2 is popped and the loop
                // goes on at 3.
                if (returns.push(at) < 0) {
                    moxelReportError(interp, "%s: Too many nested gosub calls (%i) at level %i in %s\r\n", argv[0],
                                     MOXEL_GOSUB_DEPTH, moxelFrameLevel(interp), moxelProcName(interp));
                    return MOXEL_ERROR;
                }
                pending = true;
            }
            at = target;
            continue;
        }
        if (!*body) {
            moxelSetResult(interp, "", 0);
            code = MOXEL_OK;
        } else {
            // An empty label leaves "this" as it was, so the body sees the value set earlier.
            if (*label) moxelSetVar(interp, "this", label);
            code = moxelEval(interp, body, 0);
        }
        // The continue statements below act on the while loop, so a case that should keep the
        // block running must set at itself before continuing.
        switch (code) {
            case MOXEL_GOTO:
                // Labels from the goto command match without regard to case, unlike those of goto
                // and gosub entries above. An empty label leaves at unchanged, so the same body
                // runs again.
                if (has_text(interp->result)) {
                    int target = labels.find(interp->result, true);
                    if (target < 0) {
                        // Copied so the name no longer depends on interp->result while the error
                        // is being reported.
                        std::string wanted(interp->result);
                        return label_not_found(interp, wanted.c_str());
                    }
                    at = target;
                }
                continue;
            case MOXEL_BREAK:
                return MOXEL_OK;
            case MOXEL_RETURN:
                // Without a pending gosub, return ends the whole block with MOXEL_OK; with one it
                // ends just the body and resumes after the gosub entry.
                if (!pending) return MOXEL_OK;
                pending = false;
                if (!returns.empty()) at = static_cast<int>(returns.pop());
                code = MOXEL_OK;
                ++at;
                continue;
            case MOXEL_ERROR:
            case MOXEL_EXIT:
            case MOXEL_STOP:
                return code;
            default:
                if (pending) {
                    pending = false;
                    if (!returns.empty()) at = static_cast<int>(returns.pop());
                }
                ++at;
                continue;
        }
    }
    // Reached by running past the last entry, or at once never, since at least one pair is
    // required; the code is that of the last body run.
    return code;
}

int moxelCommandSub(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    if (!*argv[1]) {
        moxelReportError(interp, "sub: Name may not be empty at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Local arrays, because the word list holds char* and string literals are const. The proc
    // command receives the name, an empty formals list and the body.
    char word[] = "sub";
    char no_formals[] = "";
    char* words[5] = {word, argv[1], no_formals, argv[2], nullptr};
    return moxelCommandProc(interp, 4, words, nullptr) == MOXEL_OK ? MOXEL_OK : MOXEL_ERROR;
}

int moxelCommandGosub(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelCmd* cmd = interp->command_count > 0 ? moxelGetCommand(interp, argv[1]) : nullptr;
    // Bit 0 of flags must be set, so a command without it is refused even when its name is found.
    if (!cmd || (cmd->flags & 1) == 0 || !cmd->handler) {
        moxelReportError(interp, "%s: '%s' is not a valid proc at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The proc gets its name as its sole word; further arguments to gosub are not passed on.
    char* words[2] = {argv[1], nullptr};
    int code = cmd->handler(interp, 1, words, cmd->privdata);
    // A return inside the proc ends there and does not also end the caller; other codes pass
    // through.
    return code == MOXEL_RETURN ? MOXEL_OK : code;
}

int moxelCommandExit(moxelInterp* interp, int argc, char** argv, void*) {
    // Without a value the status is 0, never a result left by an earlier command.
    moxelSetResult(interp, argc > 1 ? argv[1] : "", 0);
    term_flush_all();
    return MOXEL_EXIT;
}

int moxelCommandDie(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc > 1) {
        size_t n = strlen(argv[1]);
        // Room for the text, CR, LF and the terminator: "bye" needs 3 + 3 = 6 bytes.
        char* message = static_cast<char*>(malloc(n + 3));
        if (!message) fatal_exit("FATAL: out of memory in die\r\n", MOXEL_FATAL_EXIT);
        memcpy(message, argv[1], n + 1);
        moxelUnescape(message);
        // Measured again because unescaping in place can change the length, and the line end must
        // follow the new end of the text.
        n = strlen(message);
        memcpy(message + n, "\r\n", 3);
        term_write(term_stream_get(TERM_STDOUT), message, n + 2);
        free(message);
    }
    // The last -code that has a word after it wins: with "-code 1 -code 3" the status is 3, and
    // without one it is empty.
    const char* status = "";
    for (int i = 2; i + 1 < argc; ++i)
        if (strcasecmp(argv[i], "-code") == 0) status = argv[i + 1];
    moxelSetResult(interp, status, 0);
    ClearConsoleAttributes();
    term_flush_all();
    return MOXEL_EXIT;
}

int moxelCommandStop(moxelInterp*, int, char**, void*) { return MOXEL_STOP; }

// One handler serves both words and tells them apart by argv[0]. halt turns stepping on just when
// g_breakpoints is set; resume turns it off regardless.
int moxelCommandHalt(moxelInterp*, int, char** argv, void*) {
    if (strcasecmp(argv[0], "halt") == 0) {
        if (g_breakpoints) g_single_step = 1;
    } else if (strcasecmp(argv[0], "resume") == 0) {
        g_single_step = 0;
    }
    return MOXEL_OK;
}

int moxelCommandDot(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // Empty text makes first[0] the terminator, so the result is then empty.
    char first[2] = {argv[1][0], '\0'};
    // With -var the first byte comes from the variable's value: if name holds "hello" the result
    // is "h". If no value is found, the first byte of the name itself, "n", stays.
    if (argc > 2 && strcmp(argv[2], "-var") == 0) {
        moxelVar* var = moxelGetVar(interp, argv[1], -1);
        if (var && var->value) first[0] = var->value[0];
    }
    moxelSetResult(interp, first, 0);
    return MOXEL_OK;
}
