// moxel_carray: carray, fixed-size heap arrays of up to three dimensions whose elements hold a
// value and an rvalue text, addressed by handles of the plug-in's handle table.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <algorithm>

#include "lib/console.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/handle_table.h"

// Runs the subcommands of a script command that builds and edits heap arrays of text pairs.
// dorvoCommandCArray checks that a subcommand word is present and catches exceptions; carray
// matches that word and the word count against a table, resolves the handle and passes the object
// to a cmd_ function. An array lives between calls through the plug-in's handle table, from the
// create call that registers it to the unset call that frees it. Elements own their texts, so code
// that drops an element has to free both.
MOXEL_PLUGIN_IDENTITY(106, "20211219", "C-like Fixed Array Plugin", false);
MOXEL_PLUGIN_COMMANDS("carray");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandCArray");

namespace {

// Both texts are malloc'd and owned by the element, or null. A null rvalue counts as absent:
// numeric sorting and walk tell it apart from an empty text.
struct carray_element {
    char* value;
    char* rvalue;
};

// count is 0 whenever elements is null, so an index check against count also guards against a
// missing block. The sizes and dimensions are set by create and left alone by add and delete, so
// their product may later differ from count.
struct carray_object {
    carray_element* elements;
    int64_t id;
    int32_t count;
    int32_t x, y, z;
    int32_t dimensions;
};

// The most elements one array may hold: its count is 32 bits, and a block past 2 GB is refused
// before it is asked for.
constexpr int64_t kMaxElements = (int64_t{1} << 31) / static_cast<int64_t>(sizeof(carray_element));

const char* text_of(const char* t) { return t ? t : ""; }

// Null gives null. A null result for a text that is not null means the allocation failed, which
// replace_text tests for.
char* copy_text(const char* text) { return text ? strdup(text) : nullptr; }

void replace_text(char** slot, const char* text) {
    // The copy comes before the free, so a failed allocation leaves the old text in the slot. A
    // null text empties the slot.
    char* copy = copy_text(text);
    if (text && !copy) throw std::bad_alloc();
    free(*slot);
    *slot = copy;
}

// The unchecked cast relies on the table entry being a carray_object, which is what cmd_create
// registers. Callers test for null.
carray_object* lookup(const char* word) {
    return static_cast<carray_object*>(find_handle_item(g_handle_table, handle_from_text(word)));
}

int invalid_handle(char** argv) {
    ConsolePrintf("%s %s: Invalid handle\r\n", argv[0], argv[1]);
    return 1;
}

// An index word: atol's reading, with a negative value kept negative (it is refused).
int64_t index_of(const char* word) { return handle_from_text(word); }

// A text wrapped in braces when it holds a blank or a tab, as the Part's list builder does.
void append_list_item(std::string& out, const char* text) {
    if (!text) return;
    if (!out.empty()) out += ' ';
    // Value "a b" with rvalue "c" becomes {a b} c.
    bool wrap = strchr(text, ' ') || strchr(text, '\t');
    if (wrap) out += '{';
    out += text;
    if (wrap) out += '}';
}

// list wins over rvalue: it joins both texts and skips a null one.
std::string element_text(const carray_element& e, bool rvalue, bool list) {
    if (list) {
        std::string out;
        append_list_item(out, e.value);
        append_list_item(out, e.rvalue);
        return out;
    }
    return text_of(rvalue ? e.rvalue : e.value);
}

// Leaves an empty but usable object. The object itself and its handle are the caller's to release,
// as cmd_unset does.
void free_elements(carray_object* a) {
    for (int32_t i = 0; i < a->count; ++i) {
        free(a->elements[i].value);
        free(a->elements[i].rvalue);
    }
    free(a->elements);
    a->elements = nullptr;
    a->count = 0;
}

// ---- Sorting ------------------------------------------------------------------------------------

int64_t parse_int64_checked(const char* text) {
    // Null, empty and out-of-range texts read as 0, so they tie with a real 0 in a numeric sort.
    if (!text || !*text) return 0;
    // Blanks, signs and leading zeros are skipped so that n counts only what affects the size:
    // "-0042" leaves "42" and n is 2.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '0' || *p == '+' || *p == '-') ++p;
    size_t n = strlen(p);
    // Keeps field + 19 - n from pointing before the buffer.
    if (n > 19) return 0;
    char field[20];
    // Right-aligned and padded with spaces, numbers compare correctly with strcmp, because a space
    // sorts below every digit. "42" becomes 17 spaces and "42", which is under the limit;
    // "9223372036854775808" is over it and gives 0. The sign is already skipped, so the lowest
    // 64-bit value gives 0 too.
    memset(field, ' ', 19);
    memcpy(field + 19 - n, p, n);
    field[19] = 0;
    if (strcmp(field, "9223372036854775807") > 0) return 0;
    // _atoi64 of the whole text; the check above keeps its digits inside 64 bits.
    const char* s = text;
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    uint64_t v = 0;
    // Stops at the first character that is not a digit, so "12ab" reads as 12.
    for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + static_cast<uint64_t>(*s - '0');
    // The subtraction is unsigned because wrapping is defined there: for "-42", 0 - 42 wraps and
    // the cast yields -42.
    return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

// The first bytes compare as signed values and the rest as strcmp does, unsigned. A text starting
// with byte 0xE9 (-23 when signed) therefore sorts before "A", and even before an empty text.
int compare_text_value(const char* a, const char* b) {
    a = text_of(a);
    b = text_of(b);
    if (*a != *b) return static_cast<int8_t>(*a) - static_cast<int8_t>(*b);
    return strcmp(a, b);
}

int compare_numbers(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The flags of one sort call. compare answers negative, zero or positive, and cmd_sort turns that
// into the "less than" that the library needs.
struct sort_order {
    bool reverse, numeric, rvalue;
    int compare(const carray_element& x, const carray_element& y) const {
        // Reversing swaps the operands instead of negating the result, so equal elements still
        // compare as 0 and keep their order in the stable sort.
        const carray_element& a = reverse ? y : x;
        const carray_element& b = reverse ? x : y;
        if (numeric) {
            if (rvalue) {
                // Elements without an rvalue come before those with one, and two without are
                // equal.
                if (!a.rvalue || !b.rvalue) return (a.rvalue ? 1 : 0) - (b.rvalue ? 1 : 0);
                return compare_numbers(parse_int64_checked(a.rvalue), parse_int64_checked(b.rvalue));
            }
            return compare_numbers(parse_int64_checked(a.value), parse_int64_checked(b.value));
        }
        // Unlike values, rvalues compare by unsigned bytes from the first one on, so byte 0xE9
        // sorts after "A" here.
        if (rvalue) return strcmp(text_of(a.rvalue), text_of(b.rvalue));
        return compare_text_value(a.value, b.value);
    }
};

// ---- Subcommands --------------------------------------------------------------------------------

int cmd_create(moxelInterp* interp, int argc, char** argv) {
    // Words after the third size are ignored. With no size at all total stays 0, and the array
    // starts with no block and grows through add.
    int32_t sizes[3] = {0, 0, 0};
    int given = argc - 2 > 3 ? 3 : argc - 2;
    int64_t total = given > 0 ? 1 : 0;
    static const char* const names[] = {"x", "y", "z"};
    for (int i = 0; i < given; ++i) {
        int64_t v = handle_from_text(argv[2 + i]);
        if (v < 1 || v > INT32_MAX) {
            ConsolePrintf("%s %s: Invalid %s value (%" PRId64 ")\n", argv[0], argv[1], names[i], v);
            return 1;
        }
        sizes[i] = static_cast<int32_t>(v);
        // The product cannot overflow: total is at most kMaxElements before the step and v is
        // below 2^31. With 16-byte elements the limit is 134217728, so 1000 x 1000 x 200 is
        // refused at the third size.
        total *= v;
        if (total > kMaxElements) {
            ConsolePrintf("%s %s: Array too large\n", argv[0], argv[1]);
            return 1;
        }
    }
    auto* a = static_cast<carray_object*>(calloc(1, sizeof(carray_object)));
    if (!a) {
        ConsolePrintf("carray: Failed to allocate object %li\n", static_cast<long>(g_handle_table.count) + 1);
        return 1;
    }
    // calloc makes the texts null, which the readers treat as empty. The count and sizes are
    // stored only once the block exists, so count never promises elements that are not there.
    if (total > 0) {
        a->elements = static_cast<carray_element*>(calloc(static_cast<size_t>(total), sizeof(carray_element)));
        if (a->elements) {
            a->count = static_cast<int32_t>(total);
            a->x = sizes[0];
            a->y = sizes[1];
            a->z = sizes[2];
            a->dimensions = given;
        }
    }
    a->id = register_handle_item(g_handle_table, a);
    // A handle of 0 means the table did not take the object, so it is still owned here and has to
    // be freed.
    if (a->id == 0) {
        free(a->elements);
        free(a);
        ConsolePrintf("carray: Failed to allocate object %li\n", static_cast<long>(g_handle_table.count) + 1);
        return 1;
    }
    char out[32];
    snprintf(out, sizeof out, "%" PRId64, a->id);
    moxel_set_result(interp, out);
    return 0;
}

int cmd_add(moxelInterp* interp, int argc, char** argv, carray_object* a) {
    // Checked before growing, so neither the 32-bit count nor the block passes its limit.
    if (a->count == INT32_MAX || a->count >= kMaxElements) {
        moxel_set_result(interp, "0");
        return invalid_handle(argv);
    }
    // A failed grow keeps the old block and its elements.
    void* grown = realloc(a->elements, (static_cast<size_t>(a->count) + 1) * sizeof(carray_element));
    if (!grown) {
        moxel_set_result(interp, "0");
        return invalid_handle(argv);
    }
    a->elements = static_cast<carray_element*>(grown);
    // The new slot is uninitialized memory from realloc, so both texts are written before count
    // takes it in. The result is the new count, one more than the new element's index.
    carray_element& e = a->elements[a->count];
    e.value = copy_text(argv[3]);
    e.rvalue = argc > 4 ? copy_text(argv[4]) : nullptr;
    ++a->count;
    char out[32];
    snprintf(out, sizeof out, "%li", static_cast<long>(a->count));
    moxel_set_result(interp, out);
    return 0;
}

int cmd_delete(int argc, char** argv, carray_object* a) {
    bool nocomplain = false;
    for (int i = 4; i < argc; ++i)
        if (strcmp(argv[i], "-nocomplain") == 0) nocomplain = true;
    int64_t index = index_of(argv[3]);
    // This test precedes the -nocomplain one, so that option covers a bad index but not an array
    // without a block.
    if (!a->elements) return invalid_handle(argv);
    if (index < 0 || index >= a->count) {
        if (nocomplain) return 0;
        ConsolePrintf("carray delete: Index %" PRId64 " out of bounds\r\n", index);
        return 1;
    }
    free(a->elements[index].value);
    free(a->elements[index].rvalue);
    // Closes the gap: deleting index 1 of 4 moves 4 - 1 - 1 = 2 elements down. Later elements
    // change index, and the moved pointers keep their owners, so nothing is copied or freed twice.
    memmove(a->elements + index, a->elements + index + 1,
            static_cast<size_t>(a->count - index - 1) * sizeof(carray_element));
    --a->count;
    // The last delete frees the block explicitly and never asks realloc for zero bytes. If
    // shrinking fails, the old, larger block simply stays in use.
    if (a->count == 0) {
        free(a->elements);
        a->elements = nullptr;
    } else if (void* shrunk = realloc(a->elements, static_cast<size_t>(a->count) * sizeof(carray_element))) {
        a->elements = static_cast<carray_element*>(shrunk);
    }
    return 0;
}

// With only an index this reads the value; with more words it writes. An array without a block has
// count 0 and fails the bounds test.
int cmd_set(moxelInterp* interp, int argc, char** argv, carray_object* a) {
    int64_t index = index_of(argv[3]);
    if (index < 0 || index >= a->count) {
        ConsolePrintf("carray set: Index %" PRId64 " out of bounds\r\n", index);
        return 1;
    }
    carray_element& e = a->elements[index];
    if (argc == 4) {
        moxel_set_result(interp, text_of(e.value));
        return 0;
    }
    replace_text(&e.value, argv[4]);
    // Without a second text the old rvalue stays.
    if (argc > 5) replace_text(&e.rvalue, argv[5]);
    return 0;
}

// Serves both item and get. For item, a word that is not an option is the fallback, and the last
// such word wins.
int cmd_read(moxelInterp* interp, int argc, char** argv, carray_object* a, bool is_item) {
    bool rvalue = false, list = false;
    const char* fallback = "";
    for (int i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "-rvalue") == 0) rvalue = true;
        else if (strcmp(argv[i], "-list") == 0) list = true;
        else if (is_item) fallback = argv[i];
    }
    int64_t index = index_of(argv[3]);
    // item answers a bad index with the fallback and succeeds, even when the array has no block;
    // get goes on to the error paths below. On a three-element array, item with index 9 and the
    // word none gives "none".
    if (is_item && (index < 0 || index >= a->count)) {
        moxel_set_result(interp, fallback);
        return 0;
    }
    if (!a->elements) return invalid_handle(argv);
    if (index < 0 || index >= a->count) {
        ConsolePrintf("%s %s: Index %" PRId64 " is out of bounds\r\n", argv[0], argv[1], index);
        return 1;
    }
    moxel_set_result(interp, element_text(a->elements[index], rvalue, list).c_str());
    return 0;
}

int cmd_sort(int argc, char** argv, carray_object* a) {
    sort_order order{false, false, false};
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-reverse") == 0) order.reverse = true;
        else if (strcmp(argv[i], "-numeric") == 0) order.numeric = true;
        else if (strcmp(argv[i], "-rvalue") == 0) order.rvalue = true;
    }
    if (!a->elements) return invalid_handle(argv);
    // Elements move as plain pairs of pointers, so the texts change place without being copied.
    std::stable_sort(a->elements, a->elements + a->count,
                     [&](const carray_element& x, const carray_element& y) { return order.compare(x, y) < 0; });
    return 0;
}

int cmd_foreach(moxelInterp* interp, int argc, char** argv, carray_object* a) {
    int64_t handle = a->id;
    // The count is taken once, so elements the script appends are not visited.
    int32_t count = a->count;
    const char* script = argv[argc - 1];
    for (int32_t i = 0; i < count; ++i) {
        // The script may have released the array or deleted elements: look again each time.
        a = static_cast<carray_object*>(find_handle_item(g_handle_table, handle));
        // An index past the current count ends the loop, so a shrunken array is not read beyond
        // its end.
        if (!a || i >= a->count) break;
        moxel_host.set_var(interp, argv[3], text_of(a->elements[i].value));
        a = static_cast<carray_object*>(find_handle_item(g_handle_table, handle));
        if (!a || i >= a->count) break;
        // With five words argv[4] is the script itself; only from six words on is it the name of
        // the rvalue variable.
        if (argc >= 6) moxel_host.set_var(interp, argv[4], text_of(a->elements[i].rvalue));
        int code = moxel_call_eval(interp, script);
        // continue goes on with the next element, as in the core's loops.
        if (code != 0 && code != 4) return code;
    }
    return 0;
}

// Does its own lookup, since -nocomplain has to turn an unknown handle into success with result
// "0".
int cmd_unset(moxelInterp* interp, int argc, char** argv) {
    bool nocomplain = argc > 3 && strcasecmp(argv[3], "-nocomplain") == 0;
    int64_t handle = handle_from_text(argv[2]);
    auto* a = static_cast<carray_object*>(find_handle_item(g_handle_table, handle));
    if (!a) {
        moxel_set_result(interp, "0");
        return nocomplain ? 0 : invalid_handle(argv);
    }
    // The handle goes before the object is freed, so the table never refers to freed memory.
    free_elements(a);
    remove_handle_item(g_handle_table, handle);
    free(a);
    moxel_set_result(interp, "1");
    return 0;
}

int cmd_walk(char** argv, carray_object* a) {
    if (!a->elements) return invalid_handle(argv);
    ConsolePrintf("WALK carray: 0x%" PRIx64 " size:%li\r\n", a->id, static_cast<long>(a->count));
    for (int32_t i = 0; i < a->count; ++i) {
        ConsolePrintf("%6li '%s' ", static_cast<long>(i), text_of(a->elements[i].value));
        if (a->elements[i].rvalue) ConsolePrintf("'%s'", a->elements[i].rvalue);
        ConsolePrintf("\r\n");
    }
    return 0;
}

// set_2d and get_2d: only a two-dimensional array has an (x, y) element.
int cmd_2d(moxelInterp* interp, int argc, char** argv, carray_object* a, bool is_set) {
    if (!a->elements) return invalid_handle(argv);
    if (!is_set && a->count < 1) {
        ConsolePrintf("%s %s: Index %li is out of bounds\r\n", argv[0], argv[1], 0L);
        return 1;
    }
    // The sizes are those given to create, so an array built only by add is refused here.
    if (a->dimensions != 2) {
        ConsolePrintf("%s %s: Array dimensions undefined or invalid\n", argv[0], argv[1]);
        return 1;
    }
    int64_t x = index_of(argv[3]);
    int64_t y = index_of(argv[4]);
    if (x < 0 || x >= a->x) {
        ConsolePrintf("%s %s: Array bounds error in x (%li)\n", argv[0], argv[1], static_cast<long>(a->x));
        return 1;
    }
    if (y < 0 || y >= a->y) {
        ConsolePrintf("%s %s: Array bounds error in y (%li)\n", argv[0], argv[1], static_cast<long>(a->y));
        return 1;
    }
    // Rows of x elements follow each other: in a 3 by 2 array, (1, 1) is 1 * 3 + 1 = 4. The count
    // check after it is needed because delete shrinks the array without changing x and y.
    int64_t index = y * a->x + x;
    if (index >= a->count) {
        ConsolePrintf("%s %s: Array internal index %" PRId64 " out of bounds\r\n", argv[0], argv[1], index);
        return 1;
    }
    carray_element& e = a->elements[index];
    if (is_set) {
        if (argc == 5) {
            moxel_set_result(interp, text_of(e.value));
            return 0;
        }
        replace_text(&e.value, argv[5]);
        if (argc > 6) replace_text(&e.rvalue, argv[6]);
        return 0;
    }
    bool rvalue = false, tuple = false;
    for (int i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "-rvalue") == 0) rvalue = true;
        else if (strcmp(argv[i], "-tuple") == 0) tuple = true;
    }
    moxel_set_result(interp, element_text(e, rvalue, tuple).c_str());
    return 0;
}

// min_words includes the command and the subcommand, so "add" with 4 guarantees that argv[3]
// exists for its function.
struct subcommand {
    const char* name;
    int min_words;
};
const subcommand kSubcommands[] = {{"create", 2}, {"add", 4},   {"delete", 4}, {"set", 4},    {"count", 3},
                                   {"item", 4},   {"get", 4},   {"sort", 3},   {"foreach", 5}, {"unset", 3},
                                   {"walk", 3},   {"set_2d", 5}, {"get_2d", 5}};

int carray(moxelInterp* interp, int argc, char** argv) {
    const char* sub = argv[1];
    const subcommand* which = nullptr;
    // A known subcommand with too few words is reported as a bad command, just like an unknown
    // one.
    for (const subcommand& s : kSubcommands)
        if (argc >= s.min_words && strcmp(sub, s.name) == 0) {
            which = &s;
            break;
        }
    if (!which) {
        char text[256];
        snprintf(text, sizeof text, "Bad command: '%s %s'", argv[0], sub);
        return moxel_exception_report(argv[0], text);
    }
    std::string name = which->name;
    // create has no handle yet and unset handles a missing one itself, so both leave before the
    // common lookup.
    if (name == "create") return cmd_create(interp, argc, argv);
    if (name == "unset") return cmd_unset(interp, argc, argv);
    moxel_source_line = __LINE__;
    carray_object* a = lookup(argv[2]);
    if (!a) {
        if (name == "add") moxel_set_result(interp, "0");
        return invalid_handle(argv);
    }
    if (name == "add") return cmd_add(interp, argc, argv, a);
    if (name == "delete") return cmd_delete(argc, argv, a);
    if (name == "set") return cmd_set(interp, argc, argv, a);
    if (name == "count") {
        char out[32];
        snprintf(out, sizeof out, "%li", static_cast<long>(a->count));
        moxel_set_result(interp, out);
        return 0;
    }
    if (name == "item") return cmd_read(interp, argc, argv, a, true);
    if (name == "get") return cmd_read(interp, argc, argv, a, false);
    if (name == "sort") return cmd_sort(argc, argv, a);
    // An array without a block is an empty loop here, not an error.
    if (name == "foreach") return a->elements ? cmd_foreach(interp, argc, argv, a) : 0;
    if (name == "walk") return cmd_walk(argv, a);
    return cmd_2d(interp, argc, argv, a, name == "set_2d");
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCommandCArray(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s \n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        // Exceptions such as the bad_alloc of replace_text end here as an ordinary script error.
        try {
            return carray(interp, argc, argv);
        } catch (...) {
            ConsolePrintf("carray: Exception near line %li\n", static_cast<long>(moxel_source_line));
            moxel_set_result(interp, "carrray: Unhandled exception in moxel_carray.dll");
            return 1;
        }
    });
}
