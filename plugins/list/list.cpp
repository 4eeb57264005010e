// moxel_list: linkedlist, the header library's linked_list behind handles of the plug-in's
// handle table, with insert-after and a walk printout.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lib/console.h"
#include "lib/linked_list.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/handle_table.h"

// Keeps linked lists alive between script commands: create stores a new list in the handle table
// and returns its number, and the other subcommands turn that number back into the list before
// they do anything else. The dispatcher checks name and word count first, then works on the list
// itself or through the helpers above it. Cells carry a type tag, which is tested here before a
// cell's word is read as a string. A list lives until unset without a key takes it out of the
// table and deletes it. The foreach script can call this same command, so the loop holds no
// pointer to list or node across a script call.
MOXEL_PLUGIN_IDENTITY(107, "20191209", "Classic Linked List Plugin", false);
MOXEL_PLUGIN_COMMANDS("linkedlist");
MOXEL_PLUGIN_FUNCTIONS("dorvoList");

namespace {

// Only the low six bits of the tag are compared, so higher bits make no difference. Use text() as
// a string only when this holds.
bool is_text(const linked_list_cell& c) { return (c.vt & 0x3F) == LL_TEXT; }

// Links a new text node behind the anchor; at the head when the anchor is not in the list.
linked_list_node* insert_after(linked_list& list, const char* anchor, const char* key, const char* value) {
    // A null or empty key is refused before anything is allocated; the insert subcommand then
    // answers "0".
    if (!key || !*key) return nullptr;
    // Zeroed memory leaves next null and the value cell blank when no value is given.
    auto* node = static_cast<linked_list_node*>(calloc(1, sizeof(linked_list_node)));
    if (!node) return nullptr;
    char* key_copy = strdup(key);
    char* value_copy = value ? strdup(value) : nullptr;
    // All allocations succeed or the node is dropped. free() accepts null, so it does not matter
    // which copy failed.
    if (!key_copy || (value && !value_copy)) {
        free(key_copy);
        free(value_copy);
        free(node);
        return nullptr;
    }
    node->key = {LL_TEXT, reinterpret_cast<intptr_t>(key_copy)};
    if (value_copy) node->value = {LL_TEXT, reinterpret_cast<intptr_t>(value_copy)};
    // The list is changed only from here on, when nothing can run out of memory any more, so a
    // failed insert leaves it as it was.
    linked_list_node* at = list.find(anchor, 0);
    if (at) {
        // The new node must take over the successor before the anchor is redirected, or the rest
        // of the list is lost. With A, C and an insert after A: B points to C, then A to B. The
        // tail moves only if the anchor was last.
        node->next = at->next;
        at->next = node;
        if (list.tail == at) list.tail = node;
    } else if (list.head) {
        node->next = list.head;
        list.head = node;
    } else {
        list.head = list.tail = node;
    }
    // The node is linked by hand, so the count, which walk and the count subcommand report, must
    // be raised by hand too.
    ++list.count;
    return node;
}

// Keys appear in brackets and values in quotes. A cell that is neither text nor integer prints
// nothing as a key and '<empty>' as a value.
void print_cell(const linked_list_cell& c, bool is_value) {
    switch (c.vt & 0x3F) {
    case LL_TEXT: ConsolePrintf(is_value ? "'%s'" : " [%s]", c.text()); break;
    case LL_INT: ConsolePrintf(is_value ? "'%i'" : " [%i]", static_cast<int>(c.word)); break;
    default:
        if (is_value) ConsolePrintf("'<empty>'");
        break;
    }
}

void walk(const linked_list& list) {
    if (!list.head) {
        ConsolePrintf("List::walk <empty>\n");
        return;
    }
    ConsolePrintf("List 0x%" PRIxPTR " %li item(s)\n", reinterpret_cast<uintptr_t>(&list),
                  static_cast<long>(list.count));
    for (const linked_list_node* n = list.head; n; n = n->next) {
        // The tag is printed whole, without the six-bit mask that picks the type.
        ConsolePrintf("List::walk 0x%" PRIxPTR " VT_%4.4x", reinterpret_cast<uintptr_t>(n), n->key.vt);
        print_cell(n->key, false);
        ConsolePrintf(" => ");
        print_cell(n->value, true);
        ConsolePrintf("\n");
    }
}

// Returns the error code itself, so a caller can report, set its own failure result and leave in
// one statement.
int invalid(moxelInterp* interp, const char* sub, const char* handle, const char* result) {
    ConsolePrintf("linkedlist %s: Invalid handle %s\r\n", sub, handle);
    moxel_set_result(interp, result);
    return 1;
}

int set_number(moxelInterp* interp, long value) {
    char out[32];
    snprintf(out, sizeof out, "%li", value);
    moxel_set_result(interp, out);
    return 0;
}

int foreach_node(moxelInterp* interp, int argc, char** argv, int64_t handle) {
    // The dispatcher has just resolved this handle, so the pointer is used without a test; the
    // lookups inside the loop do need one.
    auto* list = static_cast<linked_list*>(find_handle_item(g_handle_table, handle));
    if (!list->head) {
        ConsolePrintf("linkedlist foreach: Empty list\r\n");
        moxel_set_result(interp, "0");
        return 1;
    }
    const char* script = argv[argc - 1];
    // Walks by position, looking the list up again each time: the script may change or release it.
    for (uint32_t position = 0;; ++position) {
        list = static_cast<linked_list*>(find_handle_item(g_handle_table, handle));
        // A script that releases the list ends the loop, and that counts as success.
        if (!list) return 0;
        linked_list_node* node = list->item(position);
        if (!node) return 0;
        if (!is_text(node->key)) continue;
        // Copies: setting a variable may run a trace that changes the list.
        std::string key = node->key.text();
        std::string value = is_text(node->value) ? node->value.text() : "";
        moxel_host.set_var(interp, argv[3], key.c_str());
        // With five words argv[4] is the script itself; only a sixth word makes it the name of the
        // value variable.
        if (argc >= 6) moxel_host.set_var(interp, argv[4], value.c_str());
        int code = moxel_call_eval(interp, script);
        switch (code) {
        case 0:
        case 4: break;  // continue: the next node, as in the core's loops
        case 1: ConsolePrintf("%s %s: Error evaluating code argument\r\n", argv[0], argv[0]); return 1;
        // break ends the loop and is not passed on, so the command succeeds.
        case 3: return 0;
        default: return code;  // return and the rest go on up
        }
    }
}

int linkedlist(moxelInterp* interp, int argc, char** argv) {
    const char* sub = argv[1];
    // min_words includes the command name: get needs 4 for command, subcommand, handle and key. A
    // known name with too few words is treated like an unknown one.
    auto is = [&](const char* name, int min_words) { return argc >= min_words && strcmp(sub, name) == 0; };
    if (is("create", 2)) {
        auto* list = new (std::nothrow) linked_list();
        if (!list) {
            ConsolePrintf("linkedlist: Failed to allocate object\n");
            return 1;
        }
        int64_t id = register_handle_item(g_handle_table, list);
        // Handle 0 means the table did not take the list, so it still belongs to this function and
        // must be deleted here.
        if (id == 0) {
            delete list;
            ConsolePrintf("linkedlist: Failed to allocate object %li\n", static_cast<long>(g_handle_table.count) + 1);
            return 1;
        }
        char out[32];
        snprintf(out, sizeof out, "%" PRId64, id);
        moxel_set_result(interp, out);
        return 0;
    }
    // Every entry asks for at least three words, which is what lets argv[2] be read as the handle
    // below. create takes no handle and is dealt with earlier.
    static const struct {
        const char* name;
        int min_words;
    } kWords[] = {{"add", 4},  {"get", 4},    {"walk", 3},  {"count", 3},  {"in_list", 4},
                  {"item", 4}, {"insert", 5}, {"unset", 3}, {"foreach", 5}};
    const char* word = nullptr;
    for (const auto& w : kWords)
        if (is(w.name, w.min_words)) {
            word = w.name;
            break;
        }
    if (!word) {
        ConsolePrintf("linkedlist: Invalid command:");
        for (int i = 0; i < argc; ++i) ConsolePrintf(" %s", argv[i]);
        ConsolePrintf(" (Check syntax)\r\n");
        moxel_set_result(interp, "0");
        return 1;
    }
    int64_t handle = handle_from_text(argv[2]);
    auto* list = static_cast<linked_list*>(find_handle_item(g_handle_table, handle));
    std::string name = word;
    if (!list) {
        if (name == "get") return invalid(interp, word, argv[2], "");
        if (name == "insert") {
            ConsolePrintf("linkedlist insert: Invalid handle %s\r\n", argv[2]);
            moxel_set_result(interp, "0");
            return 1;
        }
        return invalid(interp, word, argv[2], "0");
    }
    // Recorded for the catch block in dorvoList, which prints it.
    moxel_source_line = __LINE__;
    if (name == "add") {
        linked_list_node* node = nullptr;
        if (argc == 4) {
            node = list->add(argv[3]);
        } else if (!*argv[4]) {
            // An empty value is a key without a value: the key stays, and that is success.
            node = list->add(argv[3]);
            if (node && is_text(node->value)) {
                // The key may have had a value already. Its text is freed before the cell is
                // cleared, or the pointer would be lost.
                free(node->value.text());
                node->value = {LL_NONE, 0};
            }
        } else {
            node = list->set(argv[3], argv[4]);
        }
        if (!node) return invalid(interp, word, argv[2], "0");
        moxel_set_result(interp, "1");
        return 0;
    }
    if (name == "get") {
        const char* value = list->get(argv[3]);
        moxel_set_result(interp, value ? value : "");
        return 0;
    }
    if (name == "walk") {
        walk(*list);
        moxel_set_result(interp, "1");
        return 0;
    }
    if (name == "count") return set_number(interp, static_cast<long>(list->count));
    if (name == "in_list") {
        int length = 0;
        if (argc > 4) {
            int64_t n = handle_from_text(argv[4]);
            // Clamped before narrowing to int: -5 becomes 0 and 5000000000 becomes 2147483647.
            length = n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
        }
        return set_number(interp, list->find(argv[3], length) ? 1 : 0);
    }
    if (name == "item") {
        bool rvalue = false;
        for (int i = 4; i < argc; ++i)
            if (strcmp(argv[i], "-rvalue") == 0) rvalue = true;
        int64_t index = handle_from_text(argv[3]);
        if (index < 0) index = 0;
        // A larger index would wrap when cut to 32 bits: 4294967296 would turn into 0 and pick a
        // wrong node.
        linked_list_node* node = index > UINT32_MAX ? nullptr : list->item(static_cast<uint32_t>(index));
        const char* text = nullptr;
        if (node) {
            const linked_list_cell& c = rvalue ? node->value : node->key;
            if (is_text(c)) text = c.text();
        }
        moxel_set_result(interp, text ? text : "");
        return 0;
    }
    if (name == "insert") {
        linked_list_node* node = insert_after(*list, argv[3], argv[4], argc > 5 ? argv[5] : nullptr);
        moxel_set_result(interp, node ? "1" : "0");
        return 0;
    }
    if (name == "unset") {
        if (argc > 3) {
            list->remove(argv[3], 0);
        } else {
            // The handle leaves the table before the list is deleted, so it can't lead to freed
            // memory. With a key given, only that entry is removed and the handle stays valid.
            remove_handle_item(g_handle_table, handle);
            delete list;
        }
        moxel_set_result(interp, "1");
        return 0;
    }
    // Only foreach is left: the other names in kWords have returned above.
    return foreach_node(interp, argc, argv, handle);
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoList(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s value\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        // An exception ends here as error code 1 instead of travelling on through moxel_command.
        try {
            return linkedlist(interp, argc, argv);
        } catch (...) {
            ConsolePrintf("Exception in [linkedlist] at line %li\r\n", static_cast<long>(moxel_source_line));
            return 1;
        }
    });
}
