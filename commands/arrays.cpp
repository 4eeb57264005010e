// arrays.cpp -- commands that build arrays and convert them to and from texts and lists.
#include "commands/arrays.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/list_text.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/hash_table.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Bucket count for a table that moxelArraySetInt has to create itself. It is a starting size and
// puts no limit on the number of elements.
constexpr int32_t kSetIntBuckets = 100;
// dim asks for a bucket count; beyond this the table grows as it fills instead of reserving
// memory up front for a number a script may have mistyped.
constexpr int32_t kMaxDimBuckets = 1 << 22;

// Decimal text of a 32-bit subscript number.
struct SubscriptText {
    // Room for the longest value, -2147483648, which needs 12 bytes with its terminator.
    char text[16];
    explicit SubscriptText(int32_t n) { std::snprintf(text, sizeof text, "%" PRId32, n); }
};

// Wrapping 32-bit sum, as the counters of the commands are 32-bit.
int32_t add32(int32_t a, int64_t b) {
    // Added as unsigned numbers, where wrapping is defined; a signed overflow would not be.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<uint64_t>(b)));
}

// One list element as it reads back by itself: the list writer's own quoting. False, with the
// length the text would have had in *too_long, when it would pass the value limit.
bool append_list_word(std::string* out, const char* word, size_t* too_long) {
    char* words[1] = {const_cast<char*>(word)};
    // The quoted length is measured before the text is built, so a refused word costs no
    // allocation and leaves *out unchanged.
    size_t add = moxelMakeListLength(words, 1);
    if (!moxelValueFits(out->size(), add)) {
        *too_long = moxelValueSum(out->size(), add);
        return false;
    }
    char* text = moxelMakeList(words, 1, 0);
    // False already means past the value limit, so running out of memory cannot be reported that
    // way and ends the process instead.
    if (!text) fatal_exit("FATAL: out of memory in the array commands\r\n", MOXEL_FATAL_EXIT);
    out->append(text);
    std::free(text);
    return true;
}

// Returns 1 for equal and 0 for different. Without case the texts are folded byte by byte; a
// shorter text differs at its terminator, so neither is read past its end, and reaching a
// terminator with no difference means both ended together.
int equal_texts(const char* a, const char* b, int nocase) {
    if (!nocase) return std::strcmp(a, b) == 0;
    for (;; a++, b++) {
        if (tolower_ascii(static_cast<unsigned char>(*a)) != tolower_ascii(static_cast<unsigned char>(*b))) return 0;
        if (!*a) return 1;
    }
}

int set_result_text(moxelInterp* interp, const std::string& text) {
    moxelSetResultText(interp, text.c_str(), text.size());
    return MOXEL_OK;
}

int set_result_number(moxelInterp* interp, int64_t n) {
    // The longest 64-bit number takes 20 characters with its sign, so 24 bytes are enough.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, n);
    moxelSetResult(interp, text, 0);
    return MOXEL_OK;
}

}  // namespace

// Writes the items of one list under base, base + 1 and so on, creating the array if needed. With
// base 5 and the list a b c, the subscripts are 5, 6 and 7. Returns 0 on success and 1 on failure,
// not the MOXEL codes, and an empty list is a failure. Elements written before an error stay.
int moxelArraySetInt(moxelInterp* interp, const char* name, const char* list, int* count, int base,
                     uint16_t is_const, uint16_t nocase) {
    // Cleared first, so a caller that adds up counts, as sub_setint does, never reads a leftover
    // value after a failure.
    if (count) *count = 0;
    if (!list || !*list || !name || !*name) return 1;
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) {
        // The variable is made with a placeholder value, looked up again, and then given its
        // table. A link to a single element is refused, since it stands for one value and cannot
        // hold a table.
        if (moxelSetVar(interp, name, moxelArrayValue) == 0) var = moxelGetVar(interp, name, -1);
        if (!var || moxelIsElementLink(var) || !(var->table = moxelNewArrayTable(kSetIntBuckets))) {
            moxelReportError(interp, "array setint: Failed to create array variable '%s' at level %i in %s\r\n", name,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return 1;
        }
        var->type = VAR_ARRAY;
    } else if (var->type != VAR_ARRAY) {
        moxelReportError(interp, "array setint: '%s' exists and is not an array at level %i in %s\r\n", name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return 1;
    } else if (var->is_constant) {
        moxelReportError(interp, "%s: Can't assign to const '%s' at level %i in %s\r\n", "array setint", name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return 1;
    }
    // An array variable may exist without a table; it gets one here, before the first element is
    // written.
    if (!var->table && !(var->table = moxelNewArrayTable(kSetIntBuckets))) return 1;

    char** items = nullptr;
    int n = moxelSplitList(list, &items, 0);
    if (n < 1) {
        // The items are owned by this function, so each way out after the split has to release
        // them.
        free_string_array(&items, n);
        return 1;
    }
    for (int i = 0; i < n; i++) {
        SubscriptText sub(add32(base, i));
        if (moxelSetArrayElement(interp, name, sub.text, items[i], 0, 0, static_cast<uint8_t>(nocase != 0)) != 0) {
            moxelReportError(interp,
                             "array setint: Failed to create set array element for '%s' at level %i in %s\r\n",
                             name, moxelFrameLevel(interp), moxelProcName(interp));
            free_string_array(&items, n);
            return 1;
        }
    }
    free_string_array(&items, n);
    // Reported after the last item is in, so a caller never counts a list that was written in
    // part.
    if (count) *count = n;
    // The marks are set after the loop; a constant array would not accept the elements still to
    // come.
    if (is_const) var->is_constant = 1;
    if (nocase) var->ignore_case = 1;
    moxelSetResult(interp, "", 0);
    return 0;
}

// ---- Commands ---------------------------------------------------------------------------------------

int moxelCommandDim(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    // The size word is required here. sub_create fills it in itself when the script leaves it out.
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    int32_t size = atol32(argv[2]);
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (var) {
        // A name in use is an error whatever it holds, though a message is printed just when it is
        // an array.
        if (var->type == VAR_ARRAY)
            moxelReportError(interp, "%s: Array '%s' already exists at level %i in %s\r\n", argv[0], name,
                             moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The bucket count is forced into 1 to 4194304, so zero, negative and huge sizes are corrected
    // instead of refused.
    if (size < 1) size = 1;
    if (size > kMaxDimBuckets) size = kMaxDimBuckets;
    // The table is made before the variable, so a failed allocation leaves no variable without a
    // table behind.
    hash_table* table = moxelNewArrayTable(size);
    if (!table || moxelSetVar(interp, name, moxelArrayValue) != 0 || !(var = moxelGetVar(interp, name, -1))) {
        // The table has no owner yet at this point. Deleting a null pointer does nothing, so one
        // line covers all three failures.
        delete table;
        return MOXEL_ERROR;
    }
    var->type = VAR_ARRAY;
    // From here on the variable owns the table.
    var->table = table;
    return MOXEL_OK;
}

// Stores key and value pairs, given either as separate words or as one list. The result is the
// number of pairs written.
int moxelCommandArraySet(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    int has_const = 0, has_nocase = 0;
    // Starts after the first data word, so argv[2] is never taken for a flag.
    for (int i = 3; i < argc; i++) {
        if (equal_texts(argv[i], "-const", 1)) has_const = 1;
        else if (equal_texts(argv[i], "-nocase", 1)) has_nocase = 1;
    }
    // Each kind of flag is subtracted once. For set a k1 v1 -const there are 5 words, so 5 - 2 - 1
    // - 0 = 2 remain as data. The data is read from argv[2] onwards without gaps, so the flags
    // have to follow it.
    int data_count = argc - 2 - has_const - has_nocase;

    moxelVar* var = moxelGetVar(interp, name, -1);
    if (var && var->is_constant) {
        moxelReportError(interp, "%s: Can't assign to const '%s' at level %i in %s\r\n", "array set", name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }

    char** items = nullptr;
    int item_count;
    char** words;
    // A single data word is split as a list. Several words are used where they stand in argv, and
    // items stays null because nothing was allocated.
    if (data_count == 1) {
        item_count = moxelSplitList(argv[2], &items, 0);
        words = items;
    } else {
        item_count = data_count;
        words = argv + 2;
    }
    // Keys and values have to pair up: with 3 items the last key would have no value. This is
    // checked before the first write, so a bad count changes nothing.
    if (item_count < 1 || item_count % 2 != 0) {
        moxelReportError(interp, "array set: Bad list pair count (%i) for '%s' at level %i in %s\r\n", item_count,
                         name, moxelFrameLevel(interp), moxelProcName(interp));
        free_string_array(&items, item_count);
        return MOXEL_ERROR;
    }
    // A variable that can hold no elements is refused before anything is written.
    if (var && var->type != VAR_AUTO && !var->table) {
        moxelReportError(interp, "array set: Failed to update element at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        free_string_array(&items, item_count);
        return MOXEL_ERROR;
    }

    int written = 0;
    int code = MOXEL_OK;
    for (int i = 0; i + 1 < item_count; i += 2) {
        // A pair with an empty key is dropped together with its value and is not counted.
        if (!*words[i]) continue;
        if (moxelSetArrayElement(interp, name, words[i], words[i + 1], 0, 0, static_cast<uint8_t>(has_nocase)) != 0) {
            code = MOXEL_ERROR;
            break;
        }
        written++;
    }
    // Releases the split list. The words of argv belong to the caller, so the count is 0 for them.
    free_string_array(&items, data_count == 1 ? item_count : 0);
    if (code != MOXEL_OK) return code;
    // Comes after the loop, because the array must still accept writes while the pairs go in.
    if (has_const) moxelSetVarConstant(interp, name);
    char text[16];
    std::snprintf(text, sizeof text, "%i", written);
    moxelSetResult(interp, text, 0);
    return MOXEL_OK;
}

// Joins numbered elements into one text. With 5 elements, -start 1 and -stop 3, it takes elements
// 1 and 2, because the stop number itself is not included.
int moxelCommandArrayToString(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    int32_t start = 0, stop = 0;
    const char* stop_text = nullptr;
    const char* join = "";
    int nocase = 0;
    for (int i = 2; i < argc; i++) {
        const char* w = argv[i];
        bool takes_value = !std::strcmp(w, "-start") || !std::strcmp(w, "-stop") || !std::strcmp(w, "-stopstr") ||
                           !std::strcmp(w, "-join");
        // An option that needs a value but stands last falls through to the unknown option report.
        if (takes_value && i + 1 < argc) {
            const char* v = argv[++i];
            if (!std::strcmp(w, "-start")) start = atol32(v);
            else if (!std::strcmp(w, "-stop")) stop = atol32(v);
            else if (!std::strcmp(w, "-stopstr")) stop_text = v;
            else join = v;
        } else if (!std::strcmp(w, "-nocase")) {
            nocase = 1;
        } else {
            moxelReportError(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], w, moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    if (start < 0) start = 0;
    if (stop < 0) stop = 0;
    moxelVar* var = moxelFindArray(interp, name);
    if (!var) {
        moxelReportError(interp, "%s: Error accessing array '%s' at level %i in %s\r\n", argv[0], name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int32_t count = var->table->count();
    std::string out;
    // Also protects the arithmetic below, where count - 1 would be -1 for an empty array.
    if (count > 0) {
        // A start past the end is pulled back to the last subscript: with 5 elements, -start 9
        // begins at 4.
        int32_t first = start < count - 1 ? start : count - 1;
        // A stop of 0, the default, or one above the count means the whole array.
        int32_t end = (stop >= 1 && stop <= count) ? stop : count;
        for (int32_t i = first; i < end; i++) {
            SubscriptText sub(i);
            char* value = nullptr;
            // A missing number adds neither a value nor the join text in front of it.
            if (!var->table->get(sub.text, &value)) continue;
            if (!value) value = const_cast<char*>("");
            // The matching value itself is left out of the text.
            if (stop_text && equal_texts(value, stop_text, nocase)) break;
            // Checked before the text grows: a long join word between many elements.
            size_t add = std::strlen(value) + (i > first ? std::strlen(join) : 0);
            if (!moxelValueFits(out.size(), add))
                return moxelCheckValueSize(interp, moxelValueSum(out.size(), add), argv[0]) ? MOXEL_OK : MOXEL_ERROR;
            if (i > first) out.append(join);
            out.append(value);
        }
    }
    return set_result_text(interp, out);
}

// Splits a text into numbered elements, by lines or, with -chars, by single characters. The array
// must be new, unless -append is given, in which case it must already exist.
int moxelCommandStringToArray(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* text = argv[1];
    const char* name = argv[2];
    int chars = 0, asc = 0, append = 0;
    // No byte equals -1, so this value means that no stop character was asked for. The stop
    // character is tested in the -chars branch alone.
    int stop_char = -1;
    int32_t start = 0;
    for (int i = 3; i < argc; i++) {
        const char* w = argv[i];
        if (!std::strcmp(w, "-chars")) chars = 1;
        else if (!std::strcmp(w, "-asc")) asc = 1;
        else if (!std::strcmp(w, "-append")) append = 1;
        else if (!std::strcmp(w, "-stopchar") && i + 1 < argc) stop_char = static_cast<unsigned char>(argv[++i][0]);
        else if (!std::strcmp(w, "-start") && i + 1 < argc) start = atol32(argv[++i]);
        else {
            moxelReportError(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], w, moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    if (start < 0) start = 0;
    // An empty -stopchar word gives no stop character.
    if (stop_char == 0) stop_char = -1;

    moxelVar* var = moxelGetVar(interp, name, -1);
    int32_t base = 0;
    if (append) {
        // Only an array can be appended to: a plain value would be lost.
        if (!var || var->type != VAR_ARRAY || !var->table) {
            moxelReportError(interp, "%s: Array variable '%s' does not exist with -append at level %i in %s\r\n",
                             argv[0], name, moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // Numbering goes on from the element count, so an array holding 0 to 2 continues at 3. Any
        // -start is dropped in this mode.
        base = var->table->count();
        start = 0;
    } else if (var) {
        moxelReportError(interp, "%s: Array variable '%s' exists at level %i in %s\r\n", argv[0], name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }

    int32_t first = add32(base, start);
    int64_t written = 0;
    auto write = [&](const char* element) -> bool {
        // written counts successful writes alone, so the elements get consecutive numbers even
        // though blank lines are passed over.
        int32_t number = add32(first, written);
        SubscriptText sub(number);
        if (moxelSetArrayElement(interp, name, sub.text, element, 0, 0, 0) != 0) {
            moxelReportError(interp, "%s: Failed to write %s(%" PRId32 ") at level %i in %s\r\n", argv[0], name,
                             number, moxelFrameLevel(interp), moxelProcName(interp));
            // The result is replaced on failure, with 0 in -chars mode and an empty text
            // otherwise, so a script does not find a count of elements there.
            moxelSetResult(interp, chars ? "0" : "", 0);
            return false;
        }
        written++;
        return true;
    };

    if (chars) {
        for (const char* p = text; *p; p++) {
            // Taken as unsigned so that bytes above 127 match stop_char, which was read the same
            // way, and so that -asc prints them as positive numbers. With -asc the character A is
            // stored as 65.
            int c = static_cast<unsigned char>(*p);
            if (c == stop_char) break;
            char element[16];
            if (asc) std::snprintf(element, sizeof element, "%d", c);
            else {
                element[0] = *p;
                element[1] = '\0';
            }
            if (!write(element)) return MOXEL_ERROR;
        }
    } else {
        std::string line;
        for (const char* p = text;; p++) {
            // The terminator is handled like a line end, so a last line without a line break is
            // still written before the loop stops.
            if (*p == '\r' || *p == '\n' || !*p) {
                // Empty lines are dropped, which also makes a CR and LF pair act as one break: a,
                // CR, LF, CR, LF, b gives two elements.
                if (!line.empty()) {
                    if (!write(line.c_str())) return MOXEL_ERROR;
                    line.clear();
                }
                if (!*p) break;
            } else {
                line.push_back(*p);
            }
        }
    }
    return set_result_number(interp, static_cast<int32_t>(written));
}

// Turns an array into a list, in table order, and can store it in a variable as well. With a
// holding 1 and b holding x y, the elements are {a 1} and {b {x y}}; with -values they are 1 and
// {x y}.
int moxelCommandArrayToList(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    const char* target = nullptr;
    int values_only = 0;
    for (int i = 2; i < argc; i++) {
        // The last word without a dash names the variable to fill.
        if (!std::strcmp(argv[i], "-values")) values_only = 1;
        else if (argv[i][0] != '-') target = argv[i];
    }
    moxelVar* var = moxelGetVar(interp, name, -1);
    // The three formats must take the same arguments in the same order, because one report call
    // below serves them all.
    const char* problem = nullptr;
    if (!var) problem = "%s: Array '%s' does not exist at level %i in %s\r\n";
    else if (var->type != VAR_ARRAY) problem = "%s: %s is not an array at level %i in %s\r\n";
    else if (!var->table) problem = "%s: Array '%s' is empty at level %i in %s\r\n";
    if (problem) {
        moxelReportError(interp, problem, argv[0], name, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }

    std::string out;
    hash_table* table = var->table;
    bool first = true;
    size_t too_long = 0;
    hash_node** buckets = table->table();
    for (int32_t b = 0; buckets && b < table->table_size && !too_long; b++) {
        for (hash_node* node = buckets[b]; node && !too_long; node = node->next) {
            if (!first) {
                if (!moxelValueFits(out.size(), 1)) {
                    // Ends the inner loop here and the outer one through its condition, so nothing
                    // more is added after the first refusal.
                    too_long = moxelValueSum(out.size(), 1);
                    break;
                }
                out.push_back(' ');
            }
            first = false;
            const char* value = node->value ? node->value : "";
            if (values_only) {
                // The return value can be ignored because a refusal also sets too_long, which both
                // loops test.
                append_list_word(&out, value, &too_long);
            } else {
                // The pair is one list element: braced as the Part writes it, and written by the
                // list writer so that an unbalanced brace in a key or value cannot break it.
                char* pair_words[2] = {node->key, const_cast<char*>(value)};
                char* pair = nullptr;
                if (moxelMakeListChecked(interp, argv[0], pair_words, 2, &pair) != MOXEL_OK) return MOXEL_ERROR;
                // Quoted a second time as one word, so that key and value stay together as a
                // single element of the outer list.
                append_list_word(&out, pair, &too_long);
                std::free(pair);
            }
        }
    }
    // Tested before the target variable is written, so an oversized list leaves it as it was.
    if (too_long) return moxelCheckValueSize(interp, too_long, argv[0]) ? MOXEL_OK : MOXEL_ERROR;
    // An array without elements gives the text {} rather than an empty string.
    if (first) out = "{}";

    if (target) {
        moxelVar* t = moxelGetVar(interp, target, -1);
        // A constant target is refused before the write is tried. The list is also returned as the
        // result when a target is given.
        if ((t && t->is_constant) || moxelSetVar(interp, target, out.c_str()) != 0) {
            moxelReportError(interp, "%s: Failed to set variable '%s' at level %i in %s\r\n", argv[0], target,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    return set_result_text(interp, out);
}

// Stores list items under consecutive numbers from an optional base: three items with base 10 go
// to 10, 11 and 12. An array that already exists is accepted, and its elements under other
// subscripts are not cleared here.
int moxelCommandListToArray(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[2];
    int32_t base = argc > 3 ? atol32(argv[3]) : 0;
    // A negative base is raised to 0.
    if (base < 0) base = 0;
    char** items = nullptr;
    int n = moxelParseListEx(argv[1], &items, 0);
    for (int i = 0; i < n; i++) {
        int32_t number = add32(base, i);
        SubscriptText sub(number);
        if (moxelSetArrayElement(interp, name, sub.text, items[i], 0, 0, 0) != 0) {
            moxelReportError(interp, "%s: Failed to write %s(%" PRId32 ") at level %i in %s\r\n", argv[0], name,
                             number, moxelFrameLevel(interp), moxelProcName(interp));
            // The items are released on this way out as well. Elements written before the failure
            // stay in the array, while the result is emptied.
            free_string_array(&items, n);
            moxelSetResult(interp, "", 0);
            return MOXEL_ERROR;
        }
    }
    free_string_array(&items, n);
    return set_result_number(interp, n);
}
