// Dictionaries: dictionary variables, their texts, and the dict command.
#include "commands/dict.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/list_text.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/digest.h"
#include "lib/hash_table.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// The elements of a list text, freed with the holder.
struct Words {
    char** v = nullptr;
    int n = 0;
    Words() = default;
    // Null or empty text never reaches the splitter: n stays 0 and v stays null, so loops over an
    // empty dictionary text simply do not run.
    explicit Words(const char* text) { n = text && *text ? moxelSplitList(text, &v, 0) : 0; }
    // Copying is deleted below because two holders of one array would both free it here.
    ~Words() { free_string_array(&v, n); }
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;
};

// An owned heap text.
struct Owned {
    char* p = nullptr;
    Owned() = default;
    explicit Owned(char* text) : p(text) {}
    ~Owned() { free(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // The old text is freed before the new one is stored, so the argument must not point into p.
    // Callers build the new text as a separate heap block first, even when they read the old one
    // to make it.
    void reset(char* text) {
        free(p);
        p = text;
    }
    // Hands the text to the caller, who must then free it. The holder is left null, so its
    // destructor frees nothing.
    char* release() {
        char* t = p;
        p = nullptr;
        return t;
    }
};

// The words written as a list: MOXEL_OK with a new heap text in *out (the empty text for no
// words), MOXEL_ERROR (reported) past the value limit.
int write_list(moxelInterp* interp, const char* command, const std::vector<const char*>& words, char** out) {
    *out = nullptr;
    // The array only borrows the words; nothing is copied until the writer makes the text. A null
    // word becomes an empty element instead of vanishing, which keeps key and value positions in
    // step.
    std::vector<char*> v;
    v.reserve(words.size());
    for (const char* w : words) v.push_back(const_cast<char*>(w ? w : ""));
    char* text = nullptr;
    // On this return *out is still the null set at the top, so a caller may put it in an Owned or
    // pass it to free without a check.
    if (moxelMakeListChecked(interp, command, v.data(), static_cast<int>(v.size()), &text) != MOXEL_OK)
        return MOXEL_ERROR;
    *out = text ? text : moxelCopyText("");
    return MOXEL_OK;
}

// The same without an interpreter: NULL past the value limit.
char* write_list_quiet(const std::vector<const char*>& words) {
    std::vector<char*> v;
    v.reserve(words.size());
    for (const char* w : words) v.push_back(const_cast<char*>(w ? w : ""));
    // No words gives a real empty text, so that a null return is left to mean failure alone.
    if (v.empty()) return moxelCopyText("");
    return moxelMakeList(v.data(), static_cast<int>(v.size()), 0);
}

// Passes ownership of text to the interpreter. The callers here neither free nor read the text
// afterwards. A null text clears the result.
void adopt_result(moxelInterp* interp, char* text) {
    if (!text) {
        moxelClearResult(interp);
        return;
    }
    moxelAdoptResult(interp, text, strlen(text));
}

// Sets the result to the words as a list; tag marks it a dictionary text.
int list_result(moxelInterp* interp, const char* command, const std::vector<const char*>& words, bool tag) {
    char* text = nullptr;
    if (write_list(interp, command, words, &text) != MOXEL_OK) return MOXEL_ERROR;
    adopt_result(interp, text);
    // The dispatcher sets result_type to 0 before a subcommand runs, so a result that must carry
    // the dictionary mark has to set it here, after the text is in place.
    if (tag) interp->result_type = VAR_DICTIONARY;
    return MOXEL_OK;
}

// The entries of a table as a dictionary text (checked against the value limit when interp is
// given). MOXEL_OK with *out (the empty text for no entries) or MOXEL_ERROR.
int table_text(moxelInterp* interp, const char* command, hash_table* table, char** out) {
    *out = nullptr;
    // A missing table reads as an empty dictionary, not as an error.
    if (!table || table->count() == 0) {
        *out = moxelCopyText("");
        return MOXEL_OK;
    }
    char** keys = nullptr;
    char** values = nullptr;
    // Keys and values come back as two parallel arrays of n entries that this function must free.
    // The word list below points into them, so the frees have to stay after the text is written.
    int32_t n = table->keys_values(&keys, &values);
    std::vector<const char*> words;
    words.reserve(static_cast<size_t>(n) * 2);
    for (int32_t k = 0; k < n; ++k) {
        words.push_back(keys[k] ? keys[k] : "");
        words.push_back(values[k] ? values[k] : "");
    }
    int code = MOXEL_OK;
    // With an interpreter, exceeding the limit is reported to the script; without one the failure
    // is silent and shows only in the code returned.
    if (interp) {
        code = write_list(interp, command, words, out);
    } else {
        *out = write_list_quiet(words);
        if (!*out) code = MOXEL_ERROR;
    }
    free_string_array(&keys, n);
    free_string_array(&values, n);
    return code;
}

// Writes the whole table as the command's result and marks it as a dictionary, also when the table
// is empty and the text is "". On failure the earlier result type is left alone.
int table_result(moxelInterp* interp, const char* command, hash_table* table) {
    char* text = nullptr;
    if (table_text(interp, command, table, &text) != MOXEL_OK) return MOXEL_ERROR;
    adopt_result(interp, text);
    interp->result_type = VAR_DICTIONARY;
    return MOXEL_OK;
}

// What the writers here know of each dictionary's text length: never below it (each write adds
// the most its pair can take), so that the exact count runs only near the value limit. A table
// not yet seen, or one at the address of a freed one, is counted once.
std::unordered_map<const hash_table*, size_t> g_text_bound;

// Measures the text the table would have if key held value, without changing the table. It walks
// the buckets directly and swaps in value where the key matches, or adds the pair at the end when
// the key is new, which is why two extra slots are reserved. With a null key it measures the table
// as it stands.
size_t exact_text_length(hash_table* table, const char* key, const char* value) {
    std::vector<char*> words;
    words.reserve(static_cast<size_t>(table->count()) * 2 + 2);
    bool seen = false;
    hash_node** buckets = table->table();
    for (int32_t i = 0; buckets && i < table->table_size; ++i) {
        for (hash_node* node = buckets[i]; node; node = node->next) {
            // Nodes without a value are left out of the count, and do not mark the key as seen, so
            // a proposed value for such a key is still counted once.
            if (!node->value) continue;
            bool same = key && strcmp(node->key, key) == 0;
            seen = seen || same;
            words.push_back(node->key);
            words.push_back(const_cast<char*>(same ? value : node->value));
        }
    }
    if (key && !seen) {
        words.push_back(const_cast<char*>(key));
        words.push_back(const_cast<char*>(value));
    }
    return moxelMakeListLength(words.data(), static_cast<int>(words.size()));
}

// True when the dictionary's text stays within the value limit once key holds value (a new pair
// or a new value); otherwise reported. A dictionary whose text could not be made would read as
// the empty text, every pair lost to the script: the writers ask before they store.
bool text_fits(moxelInterp* interp, const char* command, hash_table* table, const char* key, const char* value) {
    // Starts from the remembered bound and adds the worst case for the pair. For key "ab" and
    // value "hello" the lengths give 7, doubled for escapes 14, plus 6 makes 20. Overwriting a key
    // adds a full pair again and erasing takes nothing off, so the bound drifts upward until the
    // exact count below replaces it.
    auto known = g_text_bound.find(table);
    size_t bound = known != g_text_bound.end() ? known->second : exact_text_length(table, nullptr, nullptr);
    // A pair's text at most: every byte escaped, braces, the blanks between.
    size_t pair = moxelValueSum(moxelValueSum(strlen(key), strlen(value)), strlen(key) + strlen(value));
    bound = moxelValueSum(bound, moxelValueSum(pair, 6));
    if (!moxelValueFits(bound, 0)) {
        bound = exact_text_length(table, key, value);
        // Nothing has been stored yet, so on refusal both the table and its remembered bound stay
        // as they were.
        if (!moxelCheckValueSize(interp, bound, command)) return false;
    }
    // The bound is recorded as if the pair were already in, so callers store the pair right after
    // a true return.
    g_text_bound[table] = bound;
    return true;
}

// A null value is stored as the empty text. A failed store is treated as running out of memory,
// not as a script error, so callers get no code to check.
void store_pair(hash_table* table, const char* key, const char* value) {
    if (!table->set(key, value ? value : "")) moxelOutOfMemory("the dictionary table");
}

// This tests the type alone: a dictionary variable may still have a null table, so code that uses
// the table has to check it separately.
bool is_dict(const moxelVar* var) { return var && var->type == VAR_DICTIONARY; }

// The table whose entries word i is the text of: a dictionary variable's own text lent by the
// evaluator while the table is unchanged. NULL: read the text.
hash_table* lent_table(char** argv, int i) { return moxelDictWordTable(moxelWordSource(argv, i), argv[i]); }

// The index of the key among the even positions, -1 when none.
int key_index(const Words& w, const char* key) {
    // Stepping by two keeps a value from being taken for a key: in "a b b c" the key b is found at
    // index 2, not at 1. If a key is repeated, the first one counts. An unpaired last element is
    // never looked at.
    for (int i = 0; i + 1 < w.n; i += 2)
        if (strcmp(w.v[i], key) == 0) return i;
    return -1;
}

// keys[0] {keys[1] {... {keys[m-1] value}}}, each level written by the list writer.
char* nested_text(moxelInterp* interp, const char* command, char** keys, int m, const char* value) {
    // Builds from the inside out, so each finished level becomes the value of the next. For keys
    // b, c and value 1 the text goes from "1" to "c 1" to "b {c 1}". Each level is quoted by the
    // list writer, so inner blanks and braces survive.
    Owned inner(moxelCopyText(value ? value : ""));
    for (int k = m - 1; k >= 0; --k) {
        char* level = nullptr;
        if (interp) {
            if (write_list(interp, command, {keys[k], inner.p}, &level) != MOXEL_OK) return nullptr;
        } else {
            level = write_list_quiet({keys[k], inner.p});
            if (!level) return nullptr;
        }
        inner.reset(level);
    }
    return inner.release();
}

// The text with the entry at the end of keys[0..m) set to value; NULL past the value limit.
char* set_in(moxelInterp* interp, const char* command, const char* text, char** keys, int m, const char* value) {
    // Splits this level, replaces one value and writes the level again, recursing for the rest of
    // the path. With "a {b 1} c 2", keys a, b and value 9, the inner call turns "b 1" into "b 9"
    // and the result is "a {b 9} c 2". Other pairs keep their order, and a new key goes to the
    // end.
    Words w(text);
    if (w.n % 2) {
        // A value on the path that is no dictionary text: setting a key inside it would leave
        // neither the old value nor a dictionary, so nothing changes.
        if (interp)
            moxelReportError(interp, "%s set: Missing value to go with key in '%s' at level %i in %s\r\n", command,
                             text, moxelFrameLevel(interp), moxelProcName(interp));
        return nullptr;
    }
    std::vector<const char*> words(w.v, w.v + w.n);
    // Holds the rewritten inner text. It must live as long as words, which only points at it,
    // until the level has been written out.
    Owned replaced;
    int at = key_index(w, keys[0]);
    if (at >= 0) {
        if (m == 1) {
            words[static_cast<size_t>(at) + 1] = value;
        } else {
            replaced.reset(set_in(interp, command, w.v[at + 1], keys + 1, m - 1, value));
            // A failure at a deeper level stops the ones above it, so no partly updated text is
            // ever returned.
            if (!replaced.p) return nullptr;
            words[static_cast<size_t>(at) + 1] = replaced.p;
        }
    } else {
        words.push_back(keys[0]);
        if (m == 1) {
            words.push_back(value);
        } else {
            // The first missing key ends the search: the remaining keys have nothing to merge
            // with, so they are built as a fresh nested dictionary.
            replaced.reset(nested_text(interp, command, keys + 1, m - 1, value));
            if (!replaced.p) return nullptr;
            words.push_back(replaced.p);
        }
    }
    if (interp) {
        char* out = nullptr;
        return write_list(interp, command, words, &out) == MOXEL_OK ? out : nullptr;
    }
    return write_list_quiet(words);
}

// Follows keys[0..m) through nested dictionary texts. 0 found (*out a new heap text), 1 a text
// on the way has an odd element count, 2 a key is missing (*missing names it).
int follow_path(const char* text, char** keys, int m, char** out, const char** missing) {
    *out = nullptr;
    // Works on its own copy and narrows it one key at a time. With m equal to 0 the loop is
    // skipped and the result is a plain copy of text, which dict_get relies on when the first key
    // was already looked up in a table.
    Owned current(moxelCopyText(text));
    for (int k = 0; k < m; ++k) {
        Words w(current.p);
        // Each level is checked for complete pairs before its keys are searched, so a plain
        // one-word value in the middle of a path gives 1, while an empty value gives 2.
        if (w.n % 2) return 1;
        int at = key_index(w, keys[k]);
        if (at < 0) {
            *missing = keys[k];
            // *missing borrows the caller's key, so it is valid only as long as the argument
            // words. *out is still null here, as it is for status 1.
            return 2;
        }
        current.reset(moxelCopyText(w.v[at + 1]));
    }
    *out = current.release();
    return 0;
}

// ---- Subcommands -------------------------------------------------------------------------------

int not_a_dict(moxelInterp* interp, char** argv, const char* name) {
    moxelReportError(interp, "%s %s: Variable '%s' is not a dictionary at level %i in %s\r\n", argv[0], argv[1],
                     name, moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

// The dictionary variable of that name, created when missing (set, lappend, append). NULL after
// a report.
moxelVar* writable_dict(moxelInterp* interp, char** argv, const char* name) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    // A variable of another type is refused, never converted, so its value cannot be lost by a
    // mistyped name.
    if (var && !is_dict(var)) {
        not_a_dict(interp, argv, name);
        return nullptr;
    }
    if (!var) {
        // The variable is first made as an ordinary one with a placeholder text, because the
        // setter returns only a status. It is then looked up again to get the pointer whose type
        // and table are filled in below.
        if (moxelSetVar(interp, name, "<dict>") != 0 || !(var = moxelGetVar(interp, name, -1))) {
            moxelReportError(interp, "%s %s: Can't create dictionary var '%s' at level %i in %s\r\n", argv[0],
                             argv[1], name, moxelFrameLevel(interp), moxelProcName(interp));
            return nullptr;
        }
        var->type = VAR_DICTIONARY;
        var->table = new hash_table(100, 0);
        // The code here that alters a variable's table also sets changed, whether it adds, erases
        // or clears. A new writer has to do the same.
        var->changed = 1;
    }
    return var;
}

int dict_create(moxelInterp* interp, int argc, char** argv) {
    if (argc == 2) {
        moxelClearResult(interp);
        return MOXEL_OK;
    }
    // A single word after create cannot form a pair and gets the usage report, while no words at
    // all gives an empty result.
    if (argc == 3) return moxelWrongArgs(interp, argc, argv);
    if ((argc - 2) % 2) {
        moxelReportError(interp, "%s %s: Mismatched key/value pair at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The words are written as given without passing through a table, so their order is kept and a
    // repeated key appears twice in the text.
    return list_result(interp, argv[0], std::vector<const char*>(argv + 2, argv + argc), true);
}

// The first key selects an entry of the variable's table; further keys lie inside that entry's
// value, which is a nested dictionary text and not a table. A deep set therefore rebuilds one
// entry's text and stores it whole.
int dict_set(moxelInterp* interp, int argc, char** argv) {
    if (argc < 5) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[2];
    moxelVar* var = writable_dict(interp, argv, name);
    if (!var) return MOXEL_ERROR;
    if (!var->table) {
        moxelReportError(interp, "%s set:Unexpected error setting '%s' at level %i in %s\r\n", argv[0], name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* key = argv[3];
    const char* value = argv[argc - 1];
    // For "dict set d a b c 1" argc is 7, so path_len is 2: the key is a, the inner path is b, c
    // and the value is 1. If a is new, it gets the text "b {c 1}".
    int path_len = argc - 5;  // keys after the first
    // Owns the rebuilt nested text. value points into it from below until the result is written,
    // so it must last for the whole function.
    Owned fresh;
    if (path_len > 0) {
        char* old = nullptr;
        // old belongs to the table and is only read here, before the store that may replace it.
        if (var->table->get(key, &old))
            fresh.reset(set_in(interp, argv[0], old ? old : "", argv + 4, path_len, value));
        else
            fresh.reset(nested_text(interp, argv[0], argv + 4, path_len, value));
        if (!fresh.p) return MOXEL_ERROR;
        value = fresh.p;
    }
    // The check comes before the store, so a refused value leaves the existing entries untouched.
    // A variable that writable_dict has just created stays, though, as an empty dictionary.
    if (!text_fits(interp, argv[0], var->table, key, value)) return MOXEL_ERROR;
    store_pair(var->table, key, value);
    var->changed = 1;
    // The result is the first key with its complete new value, not the whole dictionary, and it is
    // not marked as a dictionary.
    return list_result(interp, argv[0], {key, value}, false);
}

// Serves both get and filter; the flag changes only the wording of the errors. Two lookups lead to
// the same status codes: a lent table for the first key, or the text for the whole path.
int dict_get(moxelInterp* interp, int argc, char** argv, bool filter) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // With no key the dictionary word is returned unchanged and unchecked, even if its element
    // count is odd.
    if (argc == 3) {
        moxelSetResult(interp, argv[2], 0);
        return MOXEL_OK;
    }
    char* found = nullptr;
    const char* missing = nullptr;
    int status;
    if (hash_table* table = lent_table(argv, 2)) {
        // The text lists each key of the table once: its first match is the table's entry.
        char* value = nullptr;
        // With "dict get $d k" argc is 4, so follow_path receives no keys and merely copies the
        // value. With more keys it continues inside that value.
        if (table->get(argv[3], &value)) {
            status = follow_path(value ? value : "", argv + 4, argc - 4, &found, &missing);
        } else {
            status = 2;
            missing = argv[3];
        }
    } else {
        status = follow_path(argv[2], argv + 3, argc - 3, &found, &missing);
    }
    if (status == 0) {
        adopt_result(interp, found);
        return MOXEL_OK;
    }
    moxelClearResult(interp);
    if (status == 1) {
        if (filter)
            moxelReportError(interp, "%s %s: Missing value to go with key at level %i in %s\r\n", argv[0], argv[1],
                             moxelFrameLevel(interp), moxelProcName(interp));
        else
            moxelReportError(interp, "%s %s: Missing key value at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                             moxelProcName(interp));
    } else if (moxelVarExists(interp, argv[2])) {
        moxelReportError(interp, "%s %s: Received varname '%s', expected dict list rvalue at level %i in %s\r\n",
                         argv[0], argv[1], argv[2], moxelFrameLevel(interp), moxelProcName(interp));
    } else {
        moxelReportError(interp,
                         filter ? "%s %s: Key '%s' not known in dictionary at level %i in %s\r\n"
                                : "%s %s: Key '%s' not in dictionary at level %i in %s\r\n",
                         argv[0], argv[1], missing, moxelFrameLevel(interp), moxelProcName(interp));
    }
    return MOXEL_ERROR;
}

// A lookup that does not fail on a missing key: it returns the fallback, or the empty text when
// none is given. Words after the key may come in any order, and the last one that is not an option
// becomes the fallback.
int dict_item(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    bool nocase = false, glob = false;
    const char* fallback = "";
    for (int i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else if (strcmp(argv[i], "-glob") == 0) glob = true;
        else fallback = argv[i];
    }
    const char* key = argv[3];
    // The hash lookup can answer only an exact match. The -nocase and -glob options have to
    // compare each key in turn, so they always go through the text.
    if (hash_table* table = lent_table(argv, 2); table && !nocase && !glob) {
        char* value = nullptr;
        moxelSetResult(interp, table->get(key, &value) ? (value ? value : "") : fallback, 0);
        return MOXEL_OK;
    }
    Words w(argv[2]);
    for (int i = 0; i + 1 < w.n; i += 2) {
        // With -glob the key argument is the pattern and the dictionary's keys are the subjects.
        // The first hit in text order wins, so the result depends on pair order when several keys
        // match.
        bool hit = glob ? WildcardMatch(w.v[i], key, nocase ? 1 : 0) != 0
                        : (nocase ? strcasecmp(w.v[i], key) == 0 : strcmp(w.v[i], key) == 0);
        if (hit) {
            moxelSetResult(interp, w.v[i + 1], 0);
            return MOXEL_OK;
        }
    }
    moxelSetResult(interp, fallback, 0);
    return MOXEL_OK;
}

// Keeps a limit within 0 to INT32_MAX before it is narrowed: -5 becomes 0 and 3000000000 becomes
// 2147483647.
int32_t limit_word(const char* text) {
    int64_t n = atoi64(text);
    if (n < 0) return 0;
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int dict_walk(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool bare = false;
    int32_t limit = 0;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "-bare") == 0) bare = true;
        else limit = limit_word(argv[i]);
    }
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    if (!is_dict(var)) {
        moxelReportError(interp, "%s %s: Dictionary variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // A dictionary without a table prints nothing and still succeeds. The limit is 0 unless a word
    // other than -bare was given; the last such word counts.
    if (var->table) var->table->dump(limit, 0, bare ? 1 : 0);
    return MOXEL_OK;
}

void dict_rule() {
    SetTextAttribute(13);
    print_repeat('-', 70, 1);
    ClearConsoleAttributes();
}

// Accepts a name of any type, or one that does not exist. A missing variable shows as address 0x0
// between the rules and the command still returns MOXEL_OK, so it can be used to look at a
// doubtful name.
int dict_debug(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int32_t limit = argc > 3 ? limit_word(argv[3]) : 0;
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    EnsureConsole(0);
    SetTextAttribute(13);
    print_repeat('-', 70, 1);
    ConsolePrintf("Dict object\t0x%" PRIxPTR " (%.40s)\r\n", reinterpret_cast<uintptr_t>(var), argv[2]);
    print_repeat('-', 70, 1);
    ClearConsoleAttributes();
    if (var) {
        ConsolePrintf("this->next\t0x%" PRIxPTR "\r\n", reinterpret_cast<uintptr_t>(var->next));
        ConsolePrintf("this->parent\t0x%" PRIxPTR "\r\n", reinterpret_cast<uintptr_t>(var->parent));
        ConsolePrintf("this->val\t%.50s\r\n", var->value ? var->value : "");
        ConsolePrintf("this->table\t0x%" PRIxPTR "\r\n", reinterpret_cast<uintptr_t>(var->table));
        if (var->table) var->table->dump_fields(limit);
    }
    dict_rule();
    return MOXEL_OK;
}

int dict_info(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    // Unlike walk, a dictionary without a table is refused here, because the count and the
    // statistics are read straight from it.
    if (!is_dict(var) || !var->table) {
        moxelReportError(interp, "%s %s: Dictionary variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    EnsureConsole(0);
    ConsolePrintf("Dictionary '%s' at address 0x%" PRIxPTR " %i item(s)\r\n", argv[2], reinterpret_cast<uintptr_t>(var),
                  static_cast<int>(var->table->count()));
    var->table->statistics();
    return MOXEL_OK;
}

// Answers 1 or 0 and raises no error for an unknown variable, a variable of another type or a
// missing key. With no key it tells whether the name is a dictionary variable that has a table.
int dict_exists(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    bool found = is_dict(var) && var->table;
    if (found && argc > 3) {
        // The keys are a path: the first an entry of the table, the others nested keys.
        char* value = nullptr;
        found = var->table->get(argv[3], &value) != 0;
        if (found && argc > 4) {
            char* inner = nullptr;
            const char* missing = nullptr;
            // Both failure codes count as absent: a key that is missing, and a value on the way
            // that does not split into pairs.
            found = follow_path(value ? value : "", argv + 4, argc - 4, &inner, &missing) == 0;
            // Only the status matters, so the copied value is dropped. On failure it is null and
            // the free does nothing.
            free(inner);
        }
    }
    moxelSetResult(interp, found ? "1" : "0", 1);
    return MOXEL_OK;
}

int dict_size(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // The word is tried as a variable name first. Only when no such variable exists is it taken as
    // a dictionary text, so a text that happens to equal a variable's name is handled as that
    // variable.
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    if (!var) {
        if (hash_table* table = lent_table(argv, 2)) {
            moxelSetResultInt(interp, table->count());
            return MOXEL_OK;
        }
        // Passing no array asks only for the number of elements: "a 1 b 2" gives 4, hence 2 pairs.
        // Since pairs are counted and not keys, a repeated key counts each time.
        int n = moxelSplitList(argv[2], nullptr, 1);
        if (n % 2) {
            moxelReportError(interp, "%s %s: Mismatched key/value pair in '%s' at level %i in %s\r\n", argv[0],
                             argv[1], argv[2], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        moxelSetResultInt(interp, n / 2);
        return MOXEL_OK;
    }
    if (is_dict(var) && var->table) {
        moxelSetResultInt(interp, var->table->count());
        return MOXEL_OK;
    }
    moxelReportError(interp, "%s %s: Not a dictionary at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

int dict_unset(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    if (!is_dict(var) || !var->table) return not_a_dict(interp, argv, argv[2]);
    // The outcome of each erase is ignored, so unsetting an absent key is no error. This differs
    // from dict_remove, which works on a text and reports it.
    for (int i = 3; i < argc; ++i) var->table->erase(argv[i]);
    var->changed = 1;
    return table_result(interp, argv[0], var->table);
}

// Collects the pairs of a dictionary text into table; false when its element count is odd.
bool collect(hash_table* table, const char* text, int* count = nullptr) {
    // The parity check comes before the first store, so an odd text adds nothing to the table.
    // Pairs go in from left to right and a later one overwrites: "a 1 a 2" leaves a with 2. count
    // is filled in either way, because callers print it in their error.
    Words w(text);
    if (count) *count = w.n;
    if (w.n % 2) return false;
    for (int i = 0; i + 1 < w.n; i += 2) store_pair(table, w.v[i], w.v[i + 1]);
    return true;
}

int mismatched_pairs(moxelInterp* interp, char** argv, long count) {
    moxelReportError(interp, "%s %s: Mismatched key/value pairs (%li) at level %i in %s\r\n", argv[0], argv[1], count,
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

int dict_merge(moxelInterp* interp, int argc, char** argv) {
    if (argc == 2) {
        moxelClearResult(interp);
        return MOXEL_OK;
    }
    // A single dictionary needs no merging and is returned as it came, without being split or
    // checked, but still marked as a dictionary.
    if (argc == 3) {
        moxelSetResult(interp, argv[2], 0);
        interp->result_type = VAR_DICTIONARY;
        return MOXEL_OK;
    }
    // Later arguments win: merging "a 1 b 2" with "b 3" gives a 1 and b 3. The scratch table does
    // not go through text_fits, so no bound is kept for its address; the value limit is checked
    // once, when table_result writes the text.
    hash_table table(50, 0);
    for (int i = 2; i < argc; ++i) {
        if (!collect(&table, argv[i])) {
            moxelReportError(interp, "%s %s: Missing value to go with key in '%s' at level %i in %s\r\n", argv[0],
                             argv[1], argv[i], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    return table_result(interp, argv[0], &table);
}

// Checks a {keyVar valueVar} word; false after the report.
bool iterator_names(moxelInterp* interp, char** argv, const char* format, Words& names) {
    // The format comes from the caller and must take, in this order, two strings, a long, an int
    // and a string.
    if (names.n == 2) return true;
    moxelReportError(interp, format, argv[0], argv[1], static_cast<long>(names.n), moxelFrameLevel(interp), moxelProcName(interp));
    moxelClearResult(interp);
    return false;
}

// Sets the two loop variables; false after the report.
bool set_pair(moxelInterp* interp, char** argv, const Words& names, const char* key, const char* value) {
    // The key variable is set first, so if setting the value variable fails, the key variable
    // already holds the new key.
    if (moxelSetVar(interp, names.v[0], key) != 0) {
        moxelReportError(interp, "%s %s: Failed to set keyVariable '%s' at level %i in %s\r\n", argv[0], argv[1],
                         names.v[0], moxelFrameLevel(interp), moxelProcName(interp));
        return false;
    }
    if (moxelSetVar(interp, names.v[1], value) != 0) {
        moxelReportError(interp, "%s %s: Failed to set valueVariable '%s' at level %i in %s\r\n", argv[0], argv[1],
                         names.v[1], moxelFrameLevel(interp), moxelProcName(interp));
        return false;
    }
    return true;
}

// Runs the body once per pair in text order. The pairs are split into a private copy before the
// loop, so a body that changes the source dictionary does not affect which pairs are visited.
int dict_for(moxelInterp* interp, int argc, char** argv) {
    if (argc != 5) return moxelWrongArgs(interp, argc, argv);
    Words names(argv[2]);
    if (!iterator_names(interp, argv, "%s %s: Incorrect number of iterator variables (%li) at level %i in %s\r\n",
                        names))
        return MOXEL_ERROR;
    // Both names are checked before anything is assigned, so a loop refused over its second
    // variable has not overwritten the first.
    for (int k = 0; k < 2; ++k) {
        moxelVar* existing = moxelGetVar(interp, names.v[k], -1);
        if (existing && existing->type != VAR_AUTO) {
            moxelReportError(interp,
                             k == 0 ? "%s %s: keyVariable exists and is not an auto type at level %i in %s\r\n"
                                    : "%s %s: valueVariable exists and is not an auto type at level %i in %s\r\n",
                             argv[0], argv[1], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    Words pairs(argv[3]);
    if (pairs.n % 2) return mismatched_pairs(interp, argv, pairs.n);
    moxelHeldScript body(argv[4]);
    for (int i = 0; i + 1 < pairs.n; i += 2) {
        if (!set_pair(interp, argv, names, pairs.v[i], pairs.v[i + 1])) return MOXEL_ERROR;
        int code = body.run(interp);
        // Continue and normal completion both move to the next pair. Break leaves the loop and is
        // absorbed, so the command itself ends with MOXEL_OK and an empty result.
        if (code == MOXEL_OK || code == MOXEL_CONTINUE) continue;
        if (code == MOXEL_BREAK) break;
        // The body's own result (a return value, an error text) goes on with its code.
        return code;
    }
    // Drops what the last run of the body left behind, so the loop has the same empty result
    // whether it ran or not.
    moxelClearResult(interp);
    return MOXEL_OK;
}

// Serves both keys and values. The pattern is matched against the keys in either case, ignoring
// letter case: values of "Ab 1 cd 2" with a* gives 1.
int dict_keys(moxelInterp* interp, int argc, char** argv, bool values) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    Words w(argv[2]);
    if (w.n % 2) return mismatched_pairs(interp, argv, w.n);
    const char* pattern = argc > 3 ? argv[3] : nullptr;
    std::vector<const char*> taken;
    for (int i = 0; i + 1 < w.n; i += 2)
        if (!pattern || WildcardMatch(w.v[i], pattern, 1)) taken.push_back(values ? w.v[i + 1] : w.v[i]);
    return list_result(interp, argv[0], taken, false);
}

int dict_remove(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    if (argc == 3) {
        moxelSetResult(interp, argv[2], 0);
        return MOXEL_OK;
    }
    hash_table table(50, 0);
    int count = 0;
    if (!collect(&table, argv[2], &count)) return mismatched_pairs(interp, argv, count);
    for (int i = 3; i < argc; ++i) {
        // An absent key is an error here, so naming one key twice fails at the second. The work is
        // done on a scratch table and no result is written on failure, so the caller never gets a
        // half-reduced dictionary.
        if (!table.erase(argv[i])) {
            moxelReportError(interp, "%s %s: Failed to remove key '%s' at level %i in %s\r\n", argv[0], argv[1],
                             argv[i], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    return table_result(interp, argv[0], &table);
}

int dict_replace(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    if (argc == 3) {
        moxelSetResult(interp, argv[2], 0);
        return MOXEL_OK;
    }
    // The words after the dictionary must pair up: "dict replace $d a 2 b" has argc 6, so 3 words
    // remain and the error shows 3. This is tested before the dictionary is split.
    if ((argc - 3) % 2) return mismatched_pairs(interp, argv, argc - 3);
    hash_table table(50, 0);
    int count = 0;
    if (!collect(&table, argv[2], &count)) return mismatched_pairs(interp, argv, count);
    // Keys already in the table get the new value and unknown ones are added, so replace can also
    // extend a dictionary.
    for (int i = 3; i + 1 < argc; i += 2) store_pair(&table, argv[i], argv[i + 1]);
    return table_result(interp, argv[0], &table);
}

// The dictionary variable for lappend and append; NULL after a report.
moxelVar* growing_dict(moxelInterp* interp, char** argv) {
    // The type is tested ahead of writable_dict, which makes the same test, so that the old result
    // can be cleared before the report.
    moxelVar* existing = moxelGetVar(interp, argv[2], -1);
    if (existing && !is_dict(existing)) {
        moxelClearResult(interp);
        not_a_dict(interp, argv, argv[2]);
        return nullptr;
    }
    moxelVar* var = writable_dict(interp, argv, argv[2]);
    if (!var) return nullptr;
    if (!var->table) {
        moxelReportError(interp, "%s %s: Dictionary variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return nullptr;
    }
    return var;
}

int dict_lappend(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = growing_dict(interp, argv);
    if (!var) return MOXEL_ERROR;
    char* old = nullptr;
    var->table->get(argv[3], &old);
    // Copies the old value out, because the pointer belongs to the table entry that the store
    // below replaces.
    std::string value = old ? old : "";
    if (argc > 4) {
        char* added = nullptr;
        // The new elements are quoted as a list before being joined on, so an element with blanks
        // stays one: "x" with the words "b c" and "d" becomes "x {b c} d".
        if (write_list(interp, argv[0], std::vector<const char*>(argv + 4, argv + argc), &added) != MOXEL_OK)
            return MOXEL_ERROR;
        Owned hold(added);
        // One more byte for the joining blank, needed only when there is something before it. In
        // the example above the old size is 1 and grow is 8, which makes 9.
        size_t grow = strlen(added) + (value.empty() ? 0 : 1);
        if (!moxelCheckValueSum(interp, value.size(), grow, argv[0])) return MOXEL_ERROR;
        if (!value.empty()) value += ' ';
        value += added;
    }
    // The check above covers this one value; this one covers the text of the whole dictionary with
    // the value in it. Both come before the store, so a failure leaves the entry as it was.
    if (!text_fits(interp, argv[0], var->table, argv[3], value.c_str())) return MOXEL_ERROR;
    store_pair(var->table, argv[3], value.c_str());
    var->changed = 1;
    return table_result(interp, argv[0], var->table);
}

// Joins the words directly to the old value with no blank and no quoting: "ab" with "c" and "de"
// gives "abcde". Unlike lappend, it returns only the changed pair.
int dict_append(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = growing_dict(interp, argv);
    if (!var) return MOXEL_ERROR;
    char* old = nullptr;
    var->table->get(argv[3], &old);
    size_t total = old ? strlen(old) : 0;
    // Adds up the lengths first, so a value past the limit is refused before any of it is built.
    for (int i = 4; i < argc; ++i) {
        size_t n = strlen(argv[i]);
        if (!moxelCheckValueSum(interp, total, n, argv[0])) return MOXEL_ERROR;
        total += n;
    }
    std::string value = old ? old : "";
    value.reserve(total);
    for (int i = 4; i < argc; ++i) value += argv[i];
    if (!text_fits(interp, argv[0], var->table, argv[3], value.c_str())) return MOXEL_ERROR;
    if (!var->table->set(argv[3], value.c_str())) {
        moxelReportError(interp, "%s %s: Failed to set key '%s' in dictionary '%s' at level %i in %s\r\n", argv[0],
                         argv[1], argv[3], argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    var->changed = 1;
    // The pair as a dictionary text: a value with blanks stays one element.
    return list_result(interp, argv[0], {argv[3], value.c_str()}, true);
}

int dict_map(moxelInterp* interp, int argc, char** argv) {
    if (argc < 5) return moxelWrongArgs(interp, argc, argv);
    Words names(argv[2]);
    if (!iterator_names(interp, argv,
                        "%s %s: Expected keyVariable + valueVariable pair (found %li) at level %i in %s\r\n", names))
        return MOXEL_ERROR;
    Words pairs(argv[3]);
    if (pairs.n % 2) return mismatched_pairs(interp, argv, pairs.n);
    // The table starts with all pairs and is edited as the body runs, while the loop goes over the
    // separate split copy. Changing or erasing entries therefore cannot disturb the iteration.
    hash_table table(50, 0);
    for (int i = 0; i + 1 < pairs.n; i += 2) store_pair(&table, pairs.v[i], pairs.v[i + 1]);
    moxelHeldScript body(argv[4]);
    for (int i = 0; i + 1 < pairs.n; i += 2) {
        if (!set_pair(interp, argv, names, pairs.v[i], pairs.v[i + 1])) return MOXEL_ERROR;
        int code = body.run(interp);
        // Continue skips the write-back, so the pair stays as it was and is not dropped. Any other
        // code but MOXEL_OK, break included, goes to the caller and the table is discarded.
        if (code == MOXEL_CONTINUE) continue;
        if (code != MOXEL_OK) return code;
        moxelVar* key_var = moxelGetVar(interp, names.v[0], -1);
        if (!key_var) {
            moxelReportError(interp, "%s %s: Failed to access keyVariable '%s' at level %i in %s\r\n", argv[0],
                             argv[1], names.v[0], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // Called without a value, this is used as a read: the variable's content arrives in
        // interp->result.
        if (moxelAssignVar(interp, names.v[0], nullptr, 0) != MOXEL_OK) return MOXEL_ERROR;
        // The key is copied because the read of the value variable below puts its own content in
        // interp->result.
        std::string key = interp->result ? interp->result : "";
        if (!moxelGetVar(interp, names.v[1], -1)) {
            moxelReportError(interp, "%s %s: Failed to access valueVariable '%s' at level %i in %s\r\n", argv[0],
                             argv[1], names.v[1], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        if (moxelAssignVar(interp, names.v[1], nullptr, 0) != MOXEL_OK) return MOXEL_ERROR;
        // A key the body changed replaces the pair it came from.
        if (key != pairs.v[i]) table.erase(pairs.v[i]);
        store_pair(&table, key.c_str(), interp->result);
    }
    return table_result(interp, argv[0], &table);
}

// Turns each key into a variable of the same name, runs the body and, with -unset, removes those
// variables again. The dictionary is not written back, so what the body assigns to them stays out
// of it.
int dict_with(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    bool unset = false;
    // Options stand between the variable name and the body, which is always the last word. Other
    // words there are ignored.
    for (int i = 3; i < argc - 1; ++i)
        if (strcmp(argv[i], "-unset") == 0) unset = true;
    const char* body = argv[argc - 1];
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    if (!var) {
        moxelReportError(interp, "%s %s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1], argv[2],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    Owned text;
    if (is_dict(var)) {
        // A dictionary variable reads as its entries, as $name would.
        if (table_text(interp, argv[0], var->table, &text.p) != MOXEL_OK) return MOXEL_ERROR;
    } else if (var->value && var->type == VAR_AUTO) {
        // A private copy is needed, since setting a variable for each key, or the body itself, may
        // change the variable this text came from.
        text.reset(moxelCopyText(var->value));
    } else {
        moxelClearResult(interp);
        moxelReportError(interp, "%s %s: Unexpected error at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    Words pairs(text.p);
    if (pairs.n % 2) return mismatched_pairs(interp, argv, pairs.n);
    for (int i = 0; i + 1 < pairs.n; i += 2) {
        if (moxelSetVar(interp, pairs.v[i], pairs.v[i + 1]) != 0) {
            moxelReportError(interp, "%s %s: Failed to set '%s' at level %i in %s\r\n", argv[0], argv[1], pairs.v[i],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    // The code is kept and returned after the cleanup, so -unset also takes effect when the body
    // ends in an error, a break or a return.
    int code = moxelEval(interp, body, 0);
    if (!unset) return code;
    moxelCmd* remover = moxelGetCommand(interp, "unset");
    // Goes through the registered unset command. If none is registered the loop does not run and
    // the variables stay.
    for (int i = 0; i + 1 < pairs.n && remover && remover->handler; i += 2) {
        char word[] = "unset";
        char option[] = "-nocomplain";
        // The words are built as a normal argument vector of three with a closing null. The option
        // lets a variable the body already removed pass without an error.
        char* words[4] = {word, pairs.v[i], option, nullptr};
        if (remover->handler(interp, 3, words, remover->privdata) != MOXEL_OK) {
            moxelReportError(interp, "%s %s: Failed to unset '%s' at level %i in %s\r\n", argv[0], argv[1],
                             pairs.v[i], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    return code;
}

int dict_clear(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool complain = true;
    // The option is looked for over all the words first, so it also applies to names that stand
    // before it.
    for (int i = 2; i < argc; ++i)
        if (strcmp(argv[i], "-nocomplain") == 0) complain = false;
    int64_t done = 0;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-nocomplain") == 0) continue;
        if (!moxelDictClear(interp, argv[i]) && complain) {
            moxelReportError(interp, "%s %s: Failed to clear dictionary '%s' at level %i in %s\r\n", argv[0], argv[1],
                             argv[i], moxelFrameLevel(interp), moxelProcName(interp));
            // Without -nocomplain the first failure stops the command, and the result tells how
            // many were cleared before it: for names a, x, b with x unknown, a is cleared, the
            // result is 1 and b is untouched.
            moxelSetResultInt(interp, done);
            return MOXEL_ERROR;
        }
        ++done;
    }
    moxelSetResultInt(interp, done);
    return MOXEL_OK;
}

// Subcommand names ignore letter case, while dictionary keys are compared exactly unless an option
// says otherwise.
bool is_sub(const char* word, const char* name) { return strcasecmp(word, name) == 0; }

}  // namespace

char* moxelDictToList(moxelInterp* interp, moxelVar* var) {
    (void)interp;
    // Null covers several cases: no dictionary, no table, no entries, or a text past the value
    // limit. None is reported, since the interpreter is not passed on. A text that is returned is
    // a new heap block that the caller owns.
    if (!is_dict(var) || !var->table || var->table->count() == 0) return nullptr;
    char* text = nullptr;
    if (table_text(nullptr, "dict", var->table, &text) != MOXEL_OK) return nullptr;
    return text;
}

int moxelDictClear(moxelInterp* interp, const char* name) {
    if (!name || !*name) return 0;
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!is_dict(var)) return 0;
    // Only the entries go: the variable and its table stay, so the name remains a usable
    // dictionary. A dictionary without a table also counts as cleared and returns 1.
    if (var->table) var->table->clear();
    var->changed = 1;
    return 1;
}

char* moxelDictSetPath(const char* text, char** path, int n, const char* value, int reset) {
    (void)reset;
    if (!path || n <= 0 || !value) return nullptr;
    // Each key must be non-null before the work starts, because the search compares them with
    // strcmp at every level.
    for (int k = 0; k < n; ++k)
        if (!path[k]) return nullptr;
    // Without an interpreter, a value that is no dictionary on the path and a text past the limit
    // both come back as a silent null. A null text counts as empty: path a, b with value 1 gives
    // "a {b 1}".
    return set_in(nullptr, "dict", text ? text : "", path, n, value);
}

bool moxelDictReadsWords(int argc, char** argv) {
    if (argc < 3) return false;
    // The subcommands that ask lent_table for a table, namely get, filter, item and size, are all
    // listed here. Keys and values are listed too, though they read only the text.
    static const char* const readers[] = {"get", "filter", "item", "size", "keys", "values", "exists"};
    for (const char* name : readers)
        if (is_sub(argv[1], name)) return true;
    return false;
}

int moxelCommandDict(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // Clears the mark left by an earlier command, so a result counts as a dictionary only if the
    // subcommand marks it.
    interp->result_type = 0;
    const char* sub = argv[1];
    if (is_sub(sub, "create")) return dict_create(interp, argc, argv);
    if (is_sub(sub, "set")) return dict_set(interp, argc, argv);
    if (is_sub(sub, "get")) return dict_get(interp, argc, argv, false);
    if (is_sub(sub, "item")) return dict_item(interp, argc, argv);
    if (is_sub(sub, "walk")) return dict_walk(interp, argc, argv);
    if (is_sub(sub, "debug")) return dict_debug(interp, argc, argv);
    if (is_sub(sub, "info")) return dict_info(interp, argc, argv);
    if (is_sub(sub, "exists")) return dict_exists(interp, argc, argv);
    if (is_sub(sub, "size")) return dict_size(interp, argc, argv);
    if (is_sub(sub, "unset")) return dict_unset(interp, argc, argv);
    if (is_sub(sub, "merge")) return dict_merge(interp, argc, argv);
    if (is_sub(sub, "for")) return dict_for(interp, argc, argv);
    if (is_sub(sub, "keys")) return dict_keys(interp, argc, argv, false);
    if (is_sub(sub, "values")) return dict_keys(interp, argc, argv, true);
    if (is_sub(sub, "remove")) return dict_remove(interp, argc, argv);
    if (is_sub(sub, "replace")) return dict_replace(interp, argc, argv);
    if (is_sub(sub, "lappend")) return dict_lappend(interp, argc, argv);
    if (is_sub(sub, "append")) return dict_append(interp, argc, argv);
    if (is_sub(sub, "filter")) return dict_get(interp, argc, argv, true);
    if (is_sub(sub, "map")) return dict_map(interp, argc, argv);
    if (is_sub(sub, "with")) return dict_with(interp, argc, argv);
    if (is_sub(sub, "clear")) return dict_clear(interp, argc, argv);
    moxelReportError(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], sub, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}
