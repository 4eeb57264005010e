// Stacks and stores.
#include "commands/stacks_stores.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "core/list_text.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/buffer.h"
#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/stack.h"
#include "lib/strings.h"

namespace {

// Implements two kinds of script-visible storage with different owners. A stack hangs on an
// interpreter variable of type VAR_STACK: moxelCommandStack looks the variable up, settles the
// missing, wrong-type and uninitialised cases and only then runs the subcommand on its Stack.
// Stores belong to the whole process: moxelCommandStore sorts its words into options and
// positions, checks the form, then works on the list behind stores(). add creates a store on first
// use, and get hands its text over through deliver before dropping it.
bool word_is(const char* word, const char* name) { return strcasecmp(word, name) == 0; }

// Numbers outside the 32-bit range stop at its nearest end instead of wrapping, so a huge capacity
// stays huge and is refused by capacity_fits rather than turning small or negative.
int32_t int32_word(const char* text) {
    int64_t n = atoi64(text);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

// ---- stack -------------------------------------------------------------------------------------

// A stack's slot array is one block: a capacity whose slots would pass the value limit is refused
// as memory the system cannot give, before anything is allocated.
bool capacity_fits(int32_t capacity) {
    // The product is taken in 64 bits so that it cannot wrap. The capacity must not be negative,
    // as the cast would make it enormous; stack_create raises it to at least 1 first.
    return static_cast<uint64_t>(capacity) * sizeof(stack_item) <= g_moxel_value_limit;
}

// Runs only when no variable has this name yet. It makes a plain variable first and turns it into
// a stack once the Stack is ready, so every failure after that point has to remove the variable
// again.
int stack_create(moxelInterp* interp, int argc, char** argv, const std::vector<char*>& words) {
    const char* name = argv[2];
    if (words.size() < 4) return moxelWrongArgs(interp, argc, argv);
    if (moxelSetVar(interp, name, "") != 0) {
        moxelReportError(interp, "%s create: '%s' failed at level %i in %s\r\n", argv[0], name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) {
        moxelReportError(interp, "%s create: '%s' failed at level %i in %s\r\n", argv[0], name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int32_t capacity = int32_word(words[3]);
    if (capacity < 1) capacity = 1;
    // A refused capacity and a failed allocation both leave stack NULL, and the failure branch
    // reports them differently from a Stack that exists but could not be set up.
    Stack* stack = capacity_fits(capacity) ? new (std::nothrow) Stack() : nullptr;
    bool made = stack && stack->init(capacity, 1) && stack->valid();
    if (!made) {
        // A failed create leaves no variable behind.
        delete stack;
        moxelUnsetVar(interp, name);
        if (!stack) moxelSetErrorCode(interp, 5, argv[0]);
        else
            moxelReportError(interp, "%s create failed at level %i in %s\r\n", argv[0], moxelFrameLevel(interp), moxelProcName(interp));
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    var->type = VAR_STACK;
    // The plain value from moxelSetVar is freed before a marker text takes its place. The 7 below
    // is the length of "<stack>", so the two must change together.
    free(var->value);
    var->value = moxelCopyText("<stack>");
    moxelVarKnowTextLength(var, 7);
    // From here the variable holds the only pointer to the Stack; stack_unset deletes it.
    var->stack = stack;
    var->changed = 1;
    moxelSetResult(interp, "1", 1);
    return MOXEL_OK;
}

// The items of a stack as a list, top first or bottom first.
int stack_list(moxelInterp* interp, const char* command, Stack* stack, bool top_first) {
    std::vector<char*> items;
    int32_t n = stack->count();
    // The list borrows the stack's own item pointers, so the stack must not change before the list
    // text is built. Index 0 is the bottom: with 3 items, top first reads 2, 1, 0.
    items.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        items.push_back(const_cast<char*>(stack->getstr(top_first ? n - 1 - i : i)));
    char* text = nullptr;
    if (moxelMakeListChecked(interp, command, items.data(), n, &text) != MOXEL_OK) return MOXEL_ERROR;
    // The new text passes to the result and is not freed here; no text at all becomes an empty
    // result.
    if (text) moxelAdoptResult(interp, text, strlen(text));
    else moxelClearResult(interp);
    return MOXEL_OK;
}

int stack_unset(moxelInterp* interp, char** argv, moxelVar* var, bool nocomplain) {
    // The Stack goes first and the variable becomes a plain one, so the unset handler called below
    // meets no stack. Deleting a NULL stack does nothing, so an uninitialised one can be removed
    // too.
    delete var->stack;
    var->stack = nullptr;
    var->type = VAR_AUTO;
    moxelCmd* unset = moxelGetCommand(interp, "unset");
    int code = MOXEL_OK;
    if (unset && unset->handler) {
        // A handler takes writable words, hence the local arrays and the copied name instead of
        // literals. The count passed is 3 with the option and 2 without it, which matches where
        // the first NULL stands.
        char word[] = "unset";
        char option[] = "-nocomplain";
        char* name = moxelCopyText(argv[2]);
        char* words[4] = {word, name, nocomplain ? option : nullptr, nullptr};
        code = unset->handler(interp, nocomplain ? 3 : 2, words, unset->privdata);
        free(name);
    } else {
        code = moxelUnsetVar(interp, argv[2]) ? MOXEL_OK : MOXEL_ERROR;
    }
    // This replaces whatever result the handler left, so the command answers 1 or 0 either way.
    moxelSetResult(interp, code == MOXEL_OK ? "1" : "0", 1);
    return code;
}

int stack_foreach(moxelInterp* interp, char** argv, const std::vector<char*>& words, Stack* stack) {
    bool reverse = false;
    // Any word after the body that begins with -r reverses the order; other words there are
    // ignored. Without it the loop runs from the bottom up.
    for (size_t i = 5; i < words.size(); ++i)
        if (strncmp(words[i], "-r", 2) == 0) reverse = true;
    // The items present when the loop starts: the body may push, pop or remove the stack.
    std::vector<std::string> items;
    int32_t n = stack->count();
    items.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) items.emplace_back(stack->getstr(reverse ? n - 1 - i : i));
    // The loop variable and items are this function's own concern; the script is held once and run
    // again for each item.
    moxelHeldScript body(words[4]);
    for (const std::string& item : items) {
        if (moxelSetVar(interp, words[3], item.c_str()) != 0) {
            moxelReportError(interp, "%s %s: Failed to set '%s' at level %i in %s\r\n", argv[0], argv[1], words[3],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        int code = body.run(interp);
        // continue goes on to the next item and break ends the loop as a success. Every other
        // code, errors included, leaves the loop at once and goes to the caller unchanged.
        if (code == MOXEL_OK || code == MOXEL_CONTINUE) continue;
        if (code == MOXEL_BREAK) return MOXEL_OK;
        return code;
    }
    return MOXEL_OK;
}

int unknown_argument(moxelInterp* interp, char** argv) {
    moxelReportError(interp, "%s: Unknown argument '%s' at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// ---- store -------------------------------------------------------------------------------------

constexpr int32_t kDefaultBlock = 1048576;
constexpr int32_t kSmallestBlock = 1024;
// The block is only where texts gather before they join the store's text: a larger one buys
// nothing but memory, so requests past this take it.
constexpr int32_t kLargestBlock = 64 * 1048576;

// Text gathers in the Buffer's block and joins its accumulated result, so the full length is the
// sum of both: 3000 accumulated and 200 in the block make 3200. The store owns its name, and
// copying is ruled out because two copies would free the same name.
struct moxelStore {
    char* name;  // NULL for the unnamed store
    Buffer text;
    explicit moxelStore(int32_t block) : name(nullptr), text(block) {}
    ~moxelStore() { free(name); }
    moxelStore(const moxelStore&) = delete;
    moxelStore& operator=(const moxelStore&) = delete;
    size_t length() const { return text.result_len + static_cast<size_t>(text.used); }
};

// Process-wide, in creation order.
std::vector<std::unique_ptr<moxelStore>>& stores() {
    // The list is made on first use and never deleted, so stores still present at exit are not
    // torn down by static destructors.
    static auto* all = new std::vector<std::unique_ptr<moxelStore>>;
    return *all;
}

// Names are compared with case. NULL and an empty name both mean the unnamed store, whose own name
// is NULL. The index returned holds only until a store is dropped, since later ones then move
// down.
int find_store(const char* name) {
    auto& all = stores();
    bool unnamed = !name || !*name;
    for (size_t i = 0; i < all.size(); ++i) {
        const char* own = all[i]->name;
        if (unnamed ? own == nullptr : own && strcmp(own, name) == 0) return static_cast<int>(i);
    }
    return -1;
}

// The store's whole text: what its Buffer accumulated, then its current block.
char* whole_text(const moxelStore& store) {
    size_t have = store.text.result_len;
    size_t used = static_cast<size_t>(store.text.used);
    char* text = static_cast<char*>(malloc(have + used + 1));
    if (!text) moxelOutOfMemory("store");
    // The accumulated part is the older text and must come first. Empty parts are skipped because
    // memcpy must not be given a null pointer, even for zero bytes.
    if (have) memcpy(text, store.text.result, have);
    if (used) memcpy(text + have, store.text.blk, used);
    text[have + used] = '\0';
    return text;
}

void drop_store(int index) {
    auto& all = stores();
    // The Buffer gives up its text here and the caller of release has to free it; erase then
    // destroys the store together with its name.
    free(all[static_cast<size_t>(index)]->text.release());
    all.erase(all.begin() + index);
}

// Delivers a store's text as get and peek do: into the variable named by target, or as the
// result. False (reported) when the variable cannot take it; nothing has changed then.
bool deliver(moxelInterp* interp, const char* sub, const char* target, char* text) {
    // The function takes over text on every path: the result adopts it here, and the other
    // branches free it. Callers must not touch it afterwards.
    if (!target || !*target) {
        moxelAdoptResult(interp, text, strlen(text));
        return true;
    }
    // A target with a parenthesis skips this check and goes straight to the assignment, which then
    // decides alone.
    if (!strchr(target, '(')) {
        moxelVar* var = moxelGetVar(interp, target, -1);
        if (var && (var->type != VAR_AUTO || var->is_constant || var->is_pointer)) {
            free(text);
            moxelReportError(interp, "store %s: Variable '%s' can't take the store's text at level %i in %s\r\n", sub,
                             target, moxelFrameLevel(interp), moxelProcName(interp));
            return false;
        }
    }
    int code = moxelAssignVar(interp, target, text, 1);
    free(text);
    if (code != MOXEL_OK) return false;
    // Text that went to a variable is not answered as well, so the result is left empty.
    moxelClearResult(interp);
    return true;
}

}  // namespace

int moxelCommandStack(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* sub = argv[1];
    const char* name = argv[2];
    // -nocomplain is noted only for a missing stack and for unset; to every other subcommand
    // it is one more word (push stores it as an item).
    bool nocomplain = false;
    for (int i = 3; i < argc; ++i)
        if (word_is(argv[i], "-nocomplain")) nocomplain = true;
    std::vector<char*> words(argv, argv + argc);
    size_t count = words.size();
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) {
        // create is the one subcommand that needs the variable to be missing, so it is tried
        // before the missing name is treated as an error.
        if (word_is(sub, "create")) return stack_create(interp, argc, argv, words);
        // With -nocomplain every other subcommand on a missing name answers 1 and succeeds, not
        // just unset.
        if (nocomplain) {
            moxelSetResult(interp, "1", 1);
            return MOXEL_OK;
        }
        moxelSetResult(interp, "0", 1);
        moxelReportError(interp, "%s %s: '%s' not found at level %i in %s\r\n", argv[0], sub, name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (word_is(sub, "create")) {
        moxelSetResult(interp, "0", 1);
        moxelReportError(interp, "%s %s: Variable '%s' already exists at level %i in %s\r\n", argv[0], sub, name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (var->type != VAR_STACK) {
        moxelSetResult(interp, "0", 1);
        moxelReportError(interp, "%s %s: '%s' exists and is not a stack variable at level %i in %s\r\n", argv[0], sub,
                         name, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // unset must come before the NULL test below, or a stack variable without a Stack could not be
    // removed.
    if (word_is(sub, "unset")) return stack_unset(interp, argv, var, nocomplain);
    Stack* stack = var->stack;
    if (!stack) {
        moxelSetResult(interp, "0", 1);
        moxelReportError(interp, "%s %s: Stack '%s' not initialised at level %i in %s\r\n", argv[0], sub, name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // These subcommands take no further words. An extra one, -nocomplain included, makes the count
    // 4 and the call ends in unknown_argument.
    if (count == 3) {
        if (word_is(sub, "peek")) {
            const char* top = stack->peekstr();
            moxelSetResult(interp, top ? top : "", 0);
            return MOXEL_OK;
        }
        if (word_is(sub, "pop")) {
            // A popped text leaves the stack and passes to the result, while peek above sets the
            // result from a text the stack keeps.
            char* top = stack->popstr();
            if (top) moxelAdoptResult(interp, top, strlen(top));
            else moxelClearResult(interp);
            return MOXEL_OK;
        }
        if (word_is(sub, "is_empty")) {
            moxelSetResult(interp, stack->empty() ? "1" : "0", 1);
            return MOXEL_OK;
        }
        if (word_is(sub, "size")) {
            moxelSetResultInt(interp, stack->size());
            return MOXEL_OK;
        }
        if (word_is(sub, "count")) {
            moxelSetResultInt(interp, stack->count());
            return MOXEL_OK;
        }
        if (word_is(sub, "clear")) {
            stack->clear();
            moxelSetResult(interp, "1", 1);
            return MOXEL_OK;
        }
        if (word_is(sub, "list")) return stack_list(interp, argv[0], stack, true);
        if (word_is(sub, "listr")) return stack_list(interp, argv[0], stack, false);
    }
    if (word_is(sub, "push") && count >= 4) {
        for (size_t i = 3; i < count; ++i) {
            // Room is checked item by item, so a push can succeed in part: with capacity 2,
            // pushing a b c onto an empty stack keeps a and b and then fails with "Stack
            // overflow".
            if (stack->count() >= stack->size()) {
                moxelSetResult(interp, "Stack overflow", 0);
                return MOXEL_ERROR;
            }
            // An empty word adds no item, though the room check above still applies to it.
            if (*words[i] && stack->pushstr(words[i]) < 0) moxelOutOfMemory("stack push");
        }
        moxelSetResultInt(interp, stack->count());
        return MOXEL_OK;
    }
    if (word_is(sub, "item") && count >= 4) {
        bool from_end = word_is(words[count - 1], "-end");
        // The default is the fifth word, unless that is the -end that ends the command.
        const char* fallback = count >= 5 && !(from_end && count == 5) ? words[4] : "{}";
        // Indexes count from the bottom, so with 3 items -end gives 2, the top. On an empty stack
        // it gives -1, which the next line lifts to 0; that is not below the count, so the default
        // is answered.
        int64_t index = from_end ? static_cast<int64_t>(stack->count()) - 1 : atoi64(words[3]);
        if (index < 0) index = 0;
        const char* item = index < stack->count() ? stack->getstr(static_cast<int32_t>(index)) : nullptr;
        moxelSetResult(interp, item ? item : fallback, 0);
        return MOXEL_OK;
    }
    if (word_is(sub, "foreach") && count >= 5) return stack_foreach(interp, argv, words, stack);
    return unknown_argument(interp, argv);
}

size_t moxelStoreCount() { return stores().size(); }

int moxelCommandStore(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* sub = argv[1];
    int32_t block = kDefaultBlock;
    const char* target = nullptr;
    std::vector<const char*> pos;  // the positional words after the subcommand
    for (int i = 2; i < argc; ++i) {
        // Options may stand anywhere after the subcommand and leave the positions untouched. One
        // that is the last word has no value and is kept as a positional word, so it can be the
        // text that add stores.
        if (i + 1 < argc && strcmp(argv[i], "-size") == 0) {
            int64_t n = atoi64(argv[++i]);
            // Sizes are held between the two limits: 10 becomes 1024 and 100000000 becomes
            // 67108864. The size matters only when add creates a store; an existing one keeps its
            // block.
            block = n <= kSmallestBlock ? kSmallestBlock : n > kLargestBlock ? kLargestBlock : static_cast<int32_t>(n);
        } else if (i + 1 < argc && strcmp(argv[i], "-var") == 0) {
            target = argv[++i];
        } else {
            pos.push_back(argv[i]);
        }
    }
    auto& all = stores();
    // Counted as if the options were not there: "add log hello -size 4096" has two positional
    // words and so counts as 4.
    size_t words = 2 + pos.size();
    auto is = [&](const char* name) { return strcmp(sub, name) == 0; };
    bool named_form = words == 3 && (is("get") || is("length") || is("peek") || is("exists"));
    bool bare_form =
        words == 2 && (is("get") || is("length") || is("peek") || is("list") || is("clear") || is("exists"));
    bool add_form = is("add") && (words == 3 || words == 4);
    if (!named_form && !bare_form && !add_form) {
        moxelReportError(interp, "%s: Syntax error '%s' at level %i in %s\r\n", "store", sub, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (add_form) {
        // With two words the first is the store's name; with one it is the text and goes to the
        // unnamed store.
        const char* name = words == 4 ? pos[0] : nullptr;
        const char* text = pos.back();
        int at = find_store(name);
        size_t have = at >= 0 ? all[static_cast<size_t>(at)]->length() : 0;
        // The sum is checked before a store is made, so a refused text leaves no new empty store
        // behind.
        if (!moxelCheckValueSum(interp, have, strlen(text), "store")) return MOXEL_ERROR;
        if (at < 0) {
            all.push_back(std::make_unique<moxelStore>(block));
            // An empty name is left as NULL, which is what find_store looks for as the unnamed
            // store; storing "" would make it impossible to find.
            if (name && *name) all.back()->name = moxelCopyText(name);
            at = static_cast<int>(all.size()) - 1;
        }
        all[static_cast<size_t>(at)]->text.addstr(text);
        return MOXEL_OK;
    }
    const char* name = named_form ? pos[0] : nullptr;
    if (is("list")) {
        // Each entry is followed by a space, the last one too, and names with a space or tab get
        // braces: the unnamed store, log and my notes give "{} log {my notes} ".
        std::string out;
        for (const auto& store : all) {
            const char* own = store->name;
            if (!own) out += "{}";
            else if (strpbrk(own, " \t")) out += std::string("{") + own + "}";
            else out += own;
            out += ' ';
        }
        moxelSetResultText(interp, out.data(), out.size());
        return MOXEL_OK;
    }
    if (is("clear")) {
        while (!all.empty()) drop_store(static_cast<int>(all.size()) - 1);
        moxelSetResult(interp, "0", 1);
        return MOXEL_OK;
    }
    if (is("exists")) {
        moxelSetResult(interp, !all.empty() && find_store(name) >= 0 ? "1" : "0", 1);
        return MOXEL_OK;
    }
    if (is("length")) {
        // With no stores at all the length is 0, but once any store exists an unknown name is an
        // error.
        if (all.empty()) {
            moxelSetResult(interp, "0", 1);
            return MOXEL_OK;
        }
        int at = find_store(name);
        if (at < 0) {
            moxelReportError(interp, "store: Object not found at level %i in %s\r\n", moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        moxelSetResultInt(interp, all[static_cast<size_t>(at)]->text.used);
        return MOXEL_OK;
    }
    // get and peek
    if (all.empty()) {
        // With no stores at all get and peek succeed with an empty result, and a -var target is
        // not touched.
        moxelClearResult(interp);
        return MOXEL_OK;
    }
    int at = find_store(name);
    if (at < 0) {
        // This message goes to the console instead of through moxelReportError, which the other
        // failures of this command use.
        EnsureConsole(0);
        ConsolePrintf(is("get") ? "store: Object not found\r\n" : "store: object not found\r\n");
        return MOXEL_ERROR;
    }
    // The reference is good only while the store is in the list; nothing may use it after
    // drop_store.
    moxelStore& store = *all[static_cast<size_t>(at)];
    if (is("peek")) {
        char* copy = moxelCopyText(store.text.blk, static_cast<size_t>(store.text.used));
        return deliver(interp, sub, target, copy) ? MOXEL_OK : MOXEL_ERROR;
    }
    // The store goes only once its text has found its place.
    if (!deliver(interp, sub, target, whole_text(store))) return MOXEL_ERROR;
    drop_store(at);
    return MOXEL_OK;
}
