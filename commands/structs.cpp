// Structs and the member operators.
#include "commands/structs.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <set>
#include <string>
#include <vector>

#include "commands/debug.h"
#include "core/list_text.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/live_blocks.h"
#include "core/pointers.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/linked_list.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Letter case is ignored, so "struct SIZE s" and "struct size s" pick the same branch. The options
// of struct_unset and -init go through strcmp instead and must be in lower case.
bool word_is(const char* word, const char* name) { return strcasecmp(word, name) == 0; }

// A struct or member record holds its address as decimal text in its value. A null record or one
// without a value gives 0, which callers take as "no address", so the call may come before the
// null test on the record.
uintptr_t address_of(const moxelVar* var) {
    int64_t value = var && var->value ? moxelAddressValue(var->value) : 0;
    return static_cast<uintptr_t>(value);
}

// The longest 64-bit address has 20 decimal digits, so 24 bytes hold it with its terminator.
std::string address_text(uintptr_t address) {
    char text[24];
    snprintf(text, sizeof text, "%" PRIuPTR, address);
    return text;
}

// Just a leading "::" is dropped: "::S.f" gives "S.f", while "a::b" comes back whole.
const char* after_global(const char* name) { return name[0] == ':' && name[1] == ':' ? name + 2 : name; }

// What the member operators ask for before they walk root->list without a further null test. A
// member record fails here, as its type is VAR_FIELD.
bool is_root(const moxelVar* var) {
    return var && var->type == VAR_STRUCT && var->value && var->size > 0 && var->list;
}

// The frame that holds a record (the root frame when it is not found on the way up).
moxelCallFrame* frame_of(moxelInterp* interp, moxelVar* var) {
    moxelCallFrame* frame = interp->callframe;
    // The match is on the record itself, not on its name: a local that merely shares the name of a
    // global struct does not end the search. The loop breaks on the last frame before stepping
    // past it, so that frame is what comes back when nothing matched.
    for (; frame; frame = frame->parent) {
        if (var->name && moxelFindVarInFrame(frame, var->name) == var) return frame;
        if (!frame->parent) break;
    }
    return frame;
}

// The member record a list key names, in the frame of its root.
moxelVar* member_of(moxelCallFrame* frame, const char* key) {
    // List keys keep the name as the struct was created, so a global one reads "::S.f"; the lookup
    // inside a frame takes "S.f". A null frame or key gives null.
    return frame && key ? moxelFindVarInFrame(frame, after_global(key)) : nullptr;
}

// A list key can be of another kind than text. Such nodes give null, and the loops over a member
// list skip them.
const char* node_key(const linked_list_node* node) {
    return node->key.vt == LL_TEXT && node->key.text() ? node->key.text() : nullptr;
}

// True when [address, address + n) lies inside one live struct block.
bool in_struct_block(uintptr_t address, size_t n) {
    // Addresses come out of variable text, so struct_copy, struct_clear, struct_item and
    // moxelCommandStructSet ask this before they touch the memory. A length of 0 is refused, which
    // also stops members without a size.
    return address != 0 && n > 0 && moxelLiveBlockHolding(address, n) == MOXEL_BLOCK_STRUCT;
}

// A member field name as -> compares it: after the last ':', then after the last '.'.
const char* field_name_last(const char* name) {
    // "::S.in.x" becomes "S.in.x" after the last colon and then "x" after the last dot. A name
    // with neither comes back unchanged.
    const char* colon = strrchr(name, ':');
    if (colon) name = colon + 1;
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : name;
}

// One member of a layout, its length in bytes. The length is kept in 64 bits so that a huge number
// is still seen as too large by the checks instead of being cut down to a small int.
struct FieldDef {
    std::string name;
    int64_t length;
};

// The name and length of a field text, split at its first blank (else its first tab). False when
// it holds neither.
bool split_field(const char* text, FieldDef* def) {
    // A space wins over a tab, even a tab that stands earlier. "x 4" gives the name "x" and the
    // length 4. When there is no blank, def is left as it was.
    const char* cut = strchr(text, ' ');
    if (!cut) cut = strchr(text, '\t');
    if (!cut) return false;
    def->name.assign(text, static_cast<size_t>(cut - text));
    def->length = atoi64(cut + 1);
    return true;
}

std::string trimmed(const char* text) {
    const char* s = text;
    while (*s == ' ' || *s == '\t') ++s;
    // The test e > s ends the backward walk at the start, so a text of blanks alone gives an empty
    // string.
    const char* e = s + strlen(s);
    while (e > s && (e[-1] == ' ' || e[-1] == '\t')) --e;
    return std::string(s, static_cast<size_t>(e - s));
}

int struct_item(moxelInterp* interp, int argc, char** argv);

// Runs a handler with the words from the subcommand on: its word 0 is the subcommand.
int pass_on(moxelInterp* interp, moxelCmdHandler handler, int argc, char** argv) {
    // The handler sees the subcommand as argv[0] and the member word as argv[1], as it would when
    // called as a command of its own. That is why the reports in moxelCommandStructSet print
    // "struct %s" with argv[0].
    return handler(interp, argc - 1, argv + 1, nullptr);
}

// ---- struct subcommands --------------------------------------------------------------------------

int struct_unset(moxelInterp* interp, int argc, char** argv) {
    // Options count from word 3 on, so argv[2] is taken as a name even if it reads "-glob". The
    // words are sorted out before anything is removed: an option at the end applies to the names
    // before it too.
    bool complain = true, allow_const = false, nocase = false, glob = false;
    std::vector<const char*> names;
    for (int i = 2; i < argc; ++i) {
        const char* w = argv[i];
        if (i >= 3 && strcmp(w, "-nocomplain") == 0) complain = false;
        else if (i >= 3 && strcmp(w, "-const") == 0) allow_const = true;
        else if (i >= 3 && strcmp(w, "-nocase") == 0) nocase = true;
        else if (i >= 3 && strcmp(w, "-glob") == 0) glob = true;
        else names.push_back(w);
    }
    int code = MOXEL_OK;
    // Tells whether the loops may go on: a failed removal ends the command while complaining, and
    // is passed over with -nocomplain. The code of the latest removal stays in `code`, which is
    // what the function returns.
    auto remove = [&](const std::string& name, const char* shown) {
        code = moxelUnsetStruct(interp, name.c_str(), complain ? 1 : 0);
        if (code != MOXEL_OK && complain)
            moxelReportError(interp, "%s %s: Error unsetting '%s' at level %i in %s\r\n", argv[0], argv[1], shown,
                             moxelFrameLevel(interp), moxelProcName(interp));
        return code == MOXEL_OK || !complain;
    };
    for (const char* name : names) {
        if (!glob) {
            if (!remove(name, name)) return code;
            continue;
        }
        // "::S*" is matched as "S*" against the variables of level 0, any other pattern against
        // the current frame. Without -glob the name goes to moxelUnsetStruct as written.
        bool global = name[0] == ':' && name[1] == ':';
        const char* pattern = global ? name + 2 : name;
        moxelCallFrame* frame = global ? moxelGetCallFrame(interp, 0) : interp->callframe;
        if (!frame) continue;
        // The matching records, taken before anything goes: removing a struct changes the list.
        struct Match {
            // A copy of the name, because the record it came from may be gone when its turn comes.
            std::string name;
            bool constant;
        };
        std::vector<Match> matches;
        for (moxelVar* v = frame->vars; v; v = v->next) {
            if (!v->name || !WildcardMatch(v->name, pattern, nocase ? 1 : 0)) continue;
            // The constant test comes before the struct test, so without -const any matching
            // constant is noted, struct or not. With -const a constant struct falls through to the
            // next branch and is removed like the others.
            if (v->is_constant && !allow_const) matches.push_back({v->name, true});
            else if (v->type == VAR_STRUCT && v->list && !v->parent) matches.push_back({v->name, false});
            // Members and other variables that match are passed over.
        }
        for (const Match& m : matches) {
            // The first constant reached ends the whole command, with the names and patterns after
            // it left undone. Structs that came earlier in the list are already removed by then.
            // With -nocomplain the outcome is OK with the result "0".
            if (m.constant) {
                moxelSetResult(interp, "0", 1);
                if (!complain) return MOXEL_OK;
                moxelReportError(interp, "%s %s: Can't unset const '%s' (use -const) at level %i in %s\r\n", argv[0],
                                 name, m.name.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
                return MOXEL_ERROR;
            }
            // The "::" goes back on, so that the name is looked up among the globals again and not
            // in the current frame.
            if (!remove(global ? "::" + m.name : m.name, name)) return code;
        }
    }
    return code;
}

// The type is not tested, so a member name works as well: for S made of "a 4" and "b 8", S gives
// 12 and S.b gives 8.
int struct_size(moxelInterp* interp, char** argv) {
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    if (!var) {
        moxelReportError(interp, "%s: '%s' not found at level %i in %s\r\n", "struct size", argv[2], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, static_cast<uint32_t>(var->size));
    return MOXEL_OK;
}

// The third word is tried as a variable first, and read as a raw address just when no variable has
// that name. A variable that is no struct is therefore an error, even if its value is a number.
// The result is the count of bytes copied.
int struct_copy(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    moxelVar* target = moxelGetVar(interp, argv[2], -1);
    if (!target) {
        moxelReportError(interp, "struct copy: Target struct '%s' does not exist at level %i in %s\r\n", argv[2],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (target->type != VAR_STRUCT || !target->value || target->size <= 0) {
        moxelReportError(interp, "struct copy: Invalid target struct '%s' at level %i in %s\r\n", argv[2], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    size_t size = static_cast<size_t>(target->size);
    uintptr_t to = address_of(target);
    auto trap = [&]() {
        moxelReportError(interp, "struct copy: trap '%s' at level %i in %s\r\n", argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    };
    if (!in_struct_block(to, size)) return trap();
    moxelVar* source = moxelGetVar(interp, argv[3], -1);
    if (source) {
        if (source->type != VAR_STRUCT || !source->value || source->size <= 0) {
            moxelReportError(interp, "struct copy: Invalid source struct '%s' at level %i in %s\r\n", argv[3],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // Sizes must agree, layouts need not: a struct of "a 4" and "b 4" can be copied onto one
        // of "c 8". With equal sizes, the one `size` bounds both the read and the write.
        if (source->size != target->size) {
            moxelReportError(interp, "struct copy: Source struct (%li) differs from target (%li) at level %i in %s\r\n",
                             static_cast<long>(source->size), static_cast<long>(target->size), moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
        uintptr_t from = address_of(source);
        if (!in_struct_block(from, size)) return trap();
        // Source and target may be the same block, as in "struct copy S S", which memcpy does not
        // allow.
        memmove(reinterpret_cast<void*>(to), reinterpret_cast<const void*>(from), size);
    } else {
        // A raw address carries no size of its own, so the target's size says how much is read.
        int64_t from = moxelAddressValue(argv[3]);
        if (from <= 0) return trap();
        // Any readable memory may be the source; it is read first, so a bad address changes nothing.
        std::vector<unsigned char> bytes(size);
        if (!moxelReadMemory(static_cast<uintptr_t>(from), bytes.data(), size)) return trap();
        memcpy(reinterpret_cast<void*>(to), bytes.data(), size);
    }
    moxelSetResultInt(interp, static_cast<int64_t>(size));
    return MOXEL_OK;
}

int struct_clear(moxelInterp* interp, char** argv) {
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    uintptr_t at = address_of(var);
    // A root clears its whole block, a member just its own bytes. An unknown name, a variable of
    // another type and an address outside a live struct block share the one report below.
    bool ok = var && (var->type == VAR_STRUCT || var->type == VAR_FIELD) && at && var->size > 0 &&
              in_struct_block(at, static_cast<size_t>(var->size));
    if (!ok) {
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", "struct clear", argv[2],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    memset(reinterpret_cast<void*>(at), 0, static_cast<size_t>(var->size));
    return MOXEL_OK;
}

// The attribute lets the compiler check the arguments against the format, counting interp as
// parameter 1.
int verbose_failure(moxelInterp* interp, const char* format, ...) __attribute__((format(printf, 2, 3)));
int verbose_failure(moxelInterp* interp, const char* format, ...) {
    // The failure is returned either way; g_verbose decides just whether it is reported. The
    // finished text, cut at 1023 characters, is passed on through "%s", so a percent sign in a
    // struct name is not read as a format a second time.
    if (g_verbose) {
        char text[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        moxelReportError(interp, "%s", text);
    }
    return MOXEL_ERROR;
}

// Takes "struct create NAME ?SIZE? FIELDS" and the short "struct NAME ?SIZE? FIELDS", either with
// "-init TEXT" at the end. It checks and cleans the fields, settles the size, and leaves the
// building to moxelStructCreate. On success the result is the block's address in decimal.
int struct_create(moxelInterp* interp, int argc, char** argv) {
    bool create_form = word_is(argv[1], "create");
    if (create_form && argc == 3) return moxelWrongArgs(interp, argc, argv);
    int n = argc;
    const char* init = nullptr;
    // The search starts at word 3, so a name is not taken for the option. The pair is dropped by
    // shortening n, so it has to be the last two words: the field text is read from argv[n - 1]
    // below.
    for (int i = 3; i + 1 < n; ++i) {
        if (strcmp(argv[i], "-init") == 0) {
            init = argv[i + 1];
            n -= 2;
            break;
        }
    }
    if (n < (create_form ? 4 : 3)) return moxelWrongArgs(interp, argc, argv);
    const char* name = create_form ? argv[2] : argv[1];
    if (moxelVarExists(interp, name))
        return verbose_failure(interp, "%s: Variable '%s' already exists at level %i in %s\r\n", "struct", name,
                               moxelFrameLevel(interp), moxelProcName(interp));
    // The size word is there when the form has one word more than it needs: 5 words with "create",
    // 4 without.
    const char* size_word = create_form && n == 5 ? argv[3] : !create_form && n == 4 ? argv[2] : nullptr;
    int64_t requested = size_word ? atoi64(size_word) : 0;
    char** fields = nullptr;
    int count = moxelStructFieldHelper(argv[n - 1], &fields);
    if (!fields) {
        moxelReportError(interp, "struct: Failed to parse struct field(s) at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Frees the field array on every return below, the refusals inside the loop included.
    struct FieldArray {
        char** v;
        int n;
        ~FieldArray() { free_string_array(&v, n); }
    } hold{fields, count};
    // The lengths are summed in 64 bits: a layout past what a struct's size can hold is refused.
    int64_t sum = 0;
    std::vector<std::string> clean;
    for (int i = 0; i < count; ++i) {
        const char* text = fields[i];
        if (strpbrk(text, "{}\"")) {
            moxelReportError(interp, "struct create '%s': field '%s' contains illegal {, } or \" at level %i in %s\r\n",
                             name, text, moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        std::string field = trimmed(text);
        if (field.find_first_of(" \t") == std::string::npos) {
            moxelReportError(interp, "struct create '%s': field '%s' missing arg at level %i in %s\r\n", name,
                             field.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        FieldDef def;
        // The result can be ignored: a field without a blank or tab was refused just above, so the
        // split succeeds.
        split_field(field.c_str(), &def);
        if (trimmed(def.name.c_str()).empty() || def.length < 1) {
            moxelReportError(interp, "struct create: Syntax error in struct '%s' field => '%s' at level %i in %s\r\n",
                             name, field.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // On overflow the sum sticks at the largest value instead of wrapping to a small or
        // negative one, so one of the size checks below refuses it.
        if (__builtin_add_overflow(sum, def.length, &sum)) sum = INT64_MAX;
        clean.push_back(field);
    }
    if (requested >= 1 && requested < sum)
        return verbose_failure(interp, "Combined struct fields '%" PRId64 "' exceed struct size '%" PRId64
                                       "' at level %i in %s\r\n",
                               sum, requested, moxelFrameLevel(interp), moxelProcName(interp));
    // The larger of the two wins. With fields of 4 and 8 bytes, a SIZE of 16 gives 16 with the
    // last 4 bytes in no member, no SIZE (or one below 1) gives 12, and a SIZE of 8 was refused
    // above.
    int64_t size = requested > sum ? requested : sum;
    if (size <= 0 || size > INT32_MAX)
        return verbose_failure(interp, "struct create '%s': Invalid struct size '%" PRId64 "' at level %i in %s\r\n",
                               name, size, moxelFrameLevel(interp), moxelProcName(interp));
    // These pointers lead into the strings of `clean`, which must stay unchanged until
    // moxelStructCreate has returned.
    std::vector<char*> texts;
    for (std::string& f : clean) texts.push_back(f.data());
    uintptr_t address = moxelStructCreate(interp, name, static_cast<int>(size), static_cast<int>(texts.size()),
                                          texts.data(), init);
    if (!address) {
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    std::string text = address_text(address);
    moxelSetResultText(interp, text.data(), text.size());
    return MOXEL_OK;
}

}  // namespace

// ---- Building structs ---------------------------------------------------------------------------------

int moxelStructFieldHelper(const char* text, char*** out) {
    // Appends the fields to *out and returns their count. *out must be null on entry, and the
    // array then belongs to the caller, who frees it with free_string_array. No fields at all
    // leaves *out null, which struct_create takes as a parse failure.
    if (!text || !out || *out) return 0;
    char** elements = nullptr;
    int n = moxelSplitLines(text, &elements);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        char** tokens = nullptr;
        int t = split_tokens(elements[i], &tokens, " \t");
        // Several fields may share a line: "a 4 b 8" has four words and becomes "a 4" and "b 8". A
        // line of two words, or of an odd number, is kept whole, and struct_create checks it.
        if (t > 2 && t % 2 == 0) {
            for (int k = 0; k + 1 < t; k += 2) {
                std::string pair = std::string(tokens[k]) + " " + tokens[k + 1];
                const char* one = pair.c_str();
                count = append_string_array(out, count, &one, 1, 0);
            }
        } else {
            const char* one = elements[i];
            count = append_string_array(out, count, &one, 1, 0);
        }
        free_string_array(&tokens, t);
    }
    free_string_array(&elements, n);
    return count;
}

uintptr_t moxelStructCreate(moxelInterp* interp, const char* name, int size, int field_count, char** fields,
                            const char* init) {
    if (!interp || !name || !*name || size <= 0 || field_count <= 0 || !fields) return 0;
    // The layout and every name are checked before anything is made.
    std::vector<FieldDef> defs;
    int64_t sum = 0;
    for (int i = 0; i < field_count; ++i) {
        FieldDef def;
        if (!fields[i] || !split_field(fields[i], &def)) continue;  // no length: no member
        // Compared by subtraction, so a huge length cannot overflow the sum; sum stays at or below
        // size throughout. With size 12 and 4 bytes used, a length of 9 is refused because 8 are
        // left.
        if (def.length < 1 || def.length > size - sum) return 0;
        sum += def.length;
        defs.push_back(def);
    }
    if (moxelVarExists(interp, name)) {
        moxelReportError(interp, "struct: Failed to create root struct var '%s' at level %i in %s\r\n", name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return 0;
    }
    // Two fields of one name in the same layout are not variables yet, so moxelVarExists would
    // miss them; the set catches the second.
    std::set<std::string> seen;
    for (const FieldDef& def : defs) {
        std::string member = std::string(name) + "." + def.name;
        if (moxelVarExists(interp, member.c_str()) || !seen.insert(member).second) {
            moxelReportError(interp, "struct create: Member variable '%s' already exists at level %i in %s\r\n",
                             def.name.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
            return 0;
        }
    }
    // The zero bytes matter: a member that gets no init text then reads as empty text in
    // struct_item.
    unsigned char* block = static_cast<unsigned char*>(calloc(static_cast<size_t>(size), 1));
    if (!block) return 0;
    uintptr_t base = reinterpret_cast<uintptr_t>(block);
    moxelVar* root = moxelSetVar(interp, name, address_text(base).c_str()) == 0 ? moxelGetVar(interp, name, -1)
                                                                              : nullptr;
    if (!root) {
        free(block);
        moxelReportError(interp, "struct: Failed to create root struct var '%s' at level %i in %s\r\n", name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return 0;
    }
    // The root is marked, given its list and its block registered before the members are made. Up
    // to here a failure frees the block directly; from here on it is undone with moxelUnsetStruct.
    // Registering the block is also what makes in_struct_block accept addresses within it.
    root->type = VAR_STRUCT;
    root->size = size;
    root->list = new linked_list();
    moxelLiveBlockAdd(block, static_cast<size_t>(size), MOXEL_BLOCK_STRUCT);
    uintptr_t at = base;
    size_t init_len = init ? strlen(init) : 0;
    for (const FieldDef& def : defs) {
        size_t length = static_cast<size_t>(def.length);
        // Each member gets the init text from its beginning, not the next piece of it. With
        // "abcdef" and fields of 4 and 8 bytes, the first holds "abcd" without a terminator and
        // the second "abcdef" followed by two zero bytes.
        if (init_len) memcpy(reinterpret_cast<void*>(at), init, init_len < length ? init_len : length);
        std::string member = std::string(name) + "." + def.name;
        moxelVar* rec = moxelSetVar(interp, member.c_str(), address_text(at).c_str()) == 0
                            ? moxelGetVar(interp, member.c_str(), -1)
                            : nullptr;
        if (!rec) {
            moxelReportError(interp, "struct: Failed to create member variable '%s->%s' at level %i in %s\r\n", name,
                             def.name.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
            moxelUnsetStruct(interp, name, 0);
            return 0;
        }
        // The size set here is the bound used by later reads and writes of this member, and the
        // type VAR_FIELD lets struct_clear accept it.
        rec->size = static_cast<int>(def.length);
        rec->is_pointer = 1;
        rec->type = VAR_FIELD;
        // Keys are added in layout order, under the full name as given. The lookups and
        // moxelCommandNew depend on that form, NAME.FIELD.
        root->list->add(member.c_str());
        // Members are packed with no padding: "a 4" and "b 8" lie at base and base + 4. A member
        // may thus sit at any alignment, and its bytes are handled as characters and by memory
        // calls.
        at += length;
    }
    return base;
}

// ---- Commands ----------------------------------------------------------------------------------------------

int moxelStructInfo(moxelInterp* interp, int argc, char** argv) {
    // Lists the members in layout order, one item each. For S made of "a 4" and "b 8" the plain
    // form gives "S.a S.b " and -size gives "4 8 ", the closing blank included. A key whose record
    // is gone shows as 0 under -size and -value.
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool sizes = argc >= 3 && word_is(argv[2], "-size");
    bool values = argc >= 3 && word_is(argv[2], "-value");
    moxelVar* root = moxelGetVar(interp, argv[1], -1);
    if (!root || root->type != VAR_STRUCT || !address_of(root)) {
        moxelReportError(interp, "%s: Struct '%s' not found or not a struct at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelCallFrame* frame = frame_of(interp, root);
    std::string out;
    for (linked_list_node* node = root->list ? root->list->head : nullptr; node; node = node->next) {
        const char* key = node_key(node);
        if (!key) continue;
        moxelVar* member = member_of(frame, key);
        if (sizes) {
            out += std::to_string(member ? member->size : 0);
        } else if (values) {
            // This is the record's own value, which moxelStructCreate set to the member's address,
            // and not the text stored in the field.
            out += member && member->value ? member->value : "0";
        } else {
            out += key;
        }
        out += ' ';
    }
    // A struct without listed members fails with no report of its own.
    if (out.empty()) return MOXEL_ERROR;
    moxelSetResultText(interp, out.data(), out.size());
    return MOXEL_OK;
}

int moxelCommandStruct(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // The subcommand words are tried first and whatever is left goes to struct_create. A struct
    // named like a subcommand therefore needs the long form: "struct create size {x 4}".
    const char* sub = argv[1];
    if (word_is(sub, "unset")) return struct_unset(interp, argc, argv);
    if (word_is(sub, "size")) return struct_size(interp, argv);
    if (word_is(sub, "elements")) return moxelStructInfo(interp, argc - 1, argv + 1);
    if (word_is(sub, "ofaddressb")) return pass_on(interp, moxelCommandOfAddressb, argc, argv);
    if (word_is(sub, "dump")) return pass_on(interp, moxelCommandDump, argc, argv);
    // "struct set S.f" without a value reads the member, as "struct item S.f" does; with a value
    // it writes.
    if (word_is(sub, "set")) return pass_on(interp, argc < 4 ? moxelCommandStructItem : moxelCommandStructSet, argc, argv);
    if (word_is(sub, "setb")) {
        if (argc < 4) return moxelWrongArgs(interp, argc, argv);
        return pass_on(interp, moxelCommandSetb, argc, argv);
    }
    if (word_is(sub, "item")) return pass_on(interp, moxelCommandStructItem, argc, argv);
    if (word_is(sub, "copy")) return struct_copy(interp, argc, argv);
    if (word_is(sub, "clear")) return struct_clear(interp, argv);
    return struct_create(interp, argc, argv);
}

int moxelCommandNew(moxelInterp* interp, int argc, char** argv, void*) {
    // "new TEMPLATE NAME" turns the template's member records back into field texts and builds a
    // second struct from them. The template's contents are not carried over: no init text is
    // passed, so the new block starts zeroed.
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    if (moxelVar* existing = moxelGetVar(interp, argv[2], -1)) {
        moxelReportError(interp,
                         existing->is_constant ? "%s: Constant '%s' already exists at level %i in %s\r\n"
                                               : "%s: Variable '%s' already exists at level %i in %s\r\n",
                         argv[0], argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelVar* tmpl = moxelGetVar(interp, argv[1], -1);
    auto not_found = [&]() {
        moxelReportError(interp, "%s: Source template '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    };
    if (!tmpl || tmpl->type != VAR_STRUCT) return not_found();
    if (!tmpl->list) {
        moxelReportError(interp, "%s: %s source struct at level %i in %s\r\n", argv[0], "Invalid", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The template's name is cut from the front of each key, so it must lose its "::" as the key
    // does. For "::S" and the key "::S.a" that leaves "S" and "S.a", then ".a", then the field
    // "a".
    const char* template_name = strstr(argv[1], "::") ? strstr(argv[1], "::") + 2 : argv[1];
    size_t tlen = strlen(template_name);
    moxelCallFrame* frame = frame_of(interp, tmpl);
    std::vector<std::string> texts;
    int64_t sum = 0;
    for (linked_list_node* node = tmpl->list->head; node; node = node->next) {
        const char* key = node_key(node);
        if (!key) continue;
        moxelVar* member = member_of(frame, key);
        const char* field = strstr(key, "::") ? strstr(key, "::") + 2 : key;
        if (strncmp(field, template_name, tlen) == 0) {
            field += tlen;
            if (*field == '.') ++field;
        }
        // A member whose record is gone counts as length 0. moxelStructCreate refuses a length
        // below 1, so the whole command then fails instead of making a struct that lacks a field.
        int length = member ? member->size : 0;
        texts.push_back(std::string(field) + " " + std::to_string(length));
        sum += length;
    }
    std::vector<char*> fields;
    for (std::string& t : texts) fields.push_back(t.data());
    uintptr_t made = 0;
    // The sum is tested in 64 bits before it is cast to int. An empty member list gives 0 and ends
    // in the failure below.
    if (sum > 0 && sum <= INT32_MAX)
        made = moxelStructCreate(interp, argv[2], static_cast<int>(sum), static_cast<int>(fields.size()),
                                 fields.data(), nullptr);
    return made ? MOXEL_OK : not_found();
}

namespace {

// The "." of the member word argv[1] (S.f); NULL after the report when it has none.
const char* member_dot(moxelInterp* interp, char** argv) {
    // The first dot counts: in "S.in.x" the struct is "S" and the rest, "in.x", belongs to the
    // member name.
    const char* dot = strchr(argv[1], '.');
    if (!dot)
        moxelReportError(interp, "struct %s: Member field '%s' is invalid (Requires .) at level %i in %s\r\n", argv[0],
                         argv[1], moxelFrameLevel(interp), moxelProcName(interp));
    return dot;
}

// The member record S.f stands for (-> rules), with its root; false after the report.
bool find_member_for_item(moxelInterp* interp, char** argv, moxelVar** member) {
    const char* word = argv[1];
    const char* dot = member_dot(interp, argv);
    if (!dot) return false;
    std::string struct_name(word, static_cast<size_t>(dot - word));
    moxelVar* root = moxelGetVar(interp, struct_name.c_str(), -1);
    if (!is_root(root)) {
        moxelReportError(interp, "struct item: struct variable '%s' not found at level %i in %s\r\n", word,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return false;
    }
    // Reduces the word to its last part, as field_name_last does with the keys: "::S.f" becomes
    // "S.f" and then "f". The first key in layout order with the same last part and a usable
    // address is taken. moxelCommandStructSet is stricter and compares everything after the first
    // dot.
    const char* wanted = word;
    if (const char* colons = strstr(word, "::")) {
        for (const char* c = colons; c; c = strstr(c + 2, "::")) wanted = c + 2;
    }
    if (const char* last = strrchr(wanted, '.')) wanted = last + 1;
    moxelCallFrame* frame = frame_of(interp, root);
    for (linked_list_node* node = root->list->head; node; node = node->next) {
        const char* key = node_key(node);
        if (!key || strcmp(field_name_last(key), wanted) != 0) continue;
        moxelVar* rec = member_of(frame, key);
        if (rec && address_of(rec)) {
            *member = rec;
            return true;
        }
    }
    moxelReportError(interp, "struct item: struct member '%s' not found at level %i in %s\r\n", wanted, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return false;
}

int struct_item(moxelInterp* interp, int argc, char** argv) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* member = nullptr;
    if (!find_member_for_item(interp, argv, &member)) return MOXEL_ERROR;
    uintptr_t at = address_of(member);
    // A size of 0 or less becomes 0, which in_struct_block refuses; cast directly, a negative size
    // would turn into a huge one.
    size_t size = member->size > 0 ? static_cast<size_t>(member->size) : 0;
    if (!in_struct_block(at, size)) {
        moxelExceptionReport("moxelCommandStructItem", "Invalid address");
        return MOXEL_ERROR;
    }
    const char* bytes = reinterpret_cast<const char*>(at);
    // A full field has no terminator, so the field's size bounds the search: 4 bytes holding
    // "abcd" give all 4 characters, while "ab" ends at its first zero byte.
    moxelSetResultText(interp, bytes, strnlen(bytes, size));
    return MOXEL_OK;
}

}  // namespace

int moxelCommandStructItem(moxelInterp* interp, int argc, char** argv, void*) { return struct_item(interp, argc, argv); }

int moxelCommandStructSet(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* word = argv[1];
    const char* dot = member_dot(interp, argv);
    if (!dot) return MOXEL_ERROR;
    // Stands for "no length given". A length that is given must be at least 1, so the two cannot
    // be confused.
    int64_t given = -1;
    if (argc >= 4) {
        given = atoi64(argv[3]);
        if (given < 1) {
            moxelReportError(interp, "struct %s: Invalid struct member length '%s' at level %i in %s\r\n", argv[0],
                             argv[3], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    std::string struct_name(word, static_cast<size_t>(dot - word));
    moxelVar* root = moxelGetVar(interp, struct_name.c_str(), -1);
    if (!root) {
        moxelReportError(interp, "struct put: Struct variable '%s' not found at level %i in %s\r\n",
                         struct_name.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!is_root(root)) {
        moxelReportError(interp, "%s %s: Unexpected error at level %i in %s\r\n", argv[0], word, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The key is cut at its first dot as well, so a "::" in front of the key or the word has no
    // part in the comparison.
    const char* wanted = dot + 1;
    moxelCallFrame* frame = frame_of(interp, root);
    moxelVar* member = nullptr;
    for (linked_list_node* node = root->list->head; node && !member; node = node->next) {
        const char* key = node_key(node);
        const char* field = key ? strchr(key, '.') : nullptr;
        if (!field || strcmp(field + 1, wanted) != 0) continue;
        moxelVar* rec = member_of(frame, key);
        if (rec && rec->value) member = rec;
    }
    if (!member) {
        moxelReportError(interp, "struct put: Struct member '%s' not found at level %i in %s\r\n", word, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    uintptr_t at = address_of(member);
    if (!at) {
        moxelReportError(interp, "struct put: Invalid address at level %i in %s\r\n", moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (member->size < 1) {
        moxelReportError(interp, "struct put: Field size %li <= 0 at level %i in %s\r\n",
                         static_cast<long>(member->size), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    size_t size = static_cast<size_t>(member->size);
    if (!in_struct_block(at, size)) {
        moxelReportError(interp, "struct put: Invalid address at level %i in %s\r\n", moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* value = argv[2];
    size_t have = strlen(value);
    // The count is the given length or else the text's, held to the field and then to the text, so
    // neither is overrun. In a field of 4, "abcdef" stores "abcd"; "ab" with a length of 9 goes
    // from 9 to 4 to 2.
    size_t count = given > 0 ? static_cast<size_t>(given) : have;
    if (count > size) count = size;
    if (count > have) count = have;
    // The whole field is zeroed first, or the tail of a longer old text would stay: "x" written
    // over "abcd" would read back as "xbcd".
    memset(reinterpret_cast<void*>(at), 0, size);
    memcpy(reinterpret_cast<void*>(at), value, count);
    moxelSetResultInt(interp, static_cast<int64_t>(at));
    return MOXEL_OK;
}

int moxelCommandStructDereference(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The member's text arrives through the interpreter's result, so it has to be taken apart
    // before the evaluation below puts its own result there. An empty member means there is
    // nothing to run, which counts as success.
    int code = struct_item(interp, argc, argv);
    if (code != MOXEL_OK) return code;
    if (!interp->result || !*interp->result) return MOXEL_OK;
    // The member's text is read once into words and the further words join them as words: no word
    // becomes code of its own, whatever it holds.
    char** words = nullptr;
    // With "cmd x" in the member and one further word "a b", the list has three words: cmd, x and
    // "a b".
    int n = moxelSplitList(interp->result, &words, 0);
    for (int i = 2; i < argc; ++i) n = append_string_array(&words, n, &argv[i], 1, 0);
    char* script = nullptr;
    code = moxelMakeListChecked(interp, argv[0], words, n, &script);
    free_string_array(&words, n);
    if (code != MOXEL_OK) return code;
    if (!script) return MOXEL_OK;
    code = moxelEval(interp, script, 0);
    free(script);
    return code;
}

int moxelCommandSpaceship(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // Compares bytes, not numbers: "10" against "9" gives -1 because "1" sorts before "9". strcmp
    // promises just a sign, so the result is brought to -1, 0 or 1.
    int c = strcmp(argv[1], argv[2]);
    moxelSetResult(interp, c < 0 ? "-1" : c > 0 ? "1" : "0", 0);
    return MOXEL_OK;
}

int moxelCommandSubstEval(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int code = MOXEL_OK;
    // Two steps: the word is substituted here, and the text that comes out is then run as a
    // script. `text` belongs to this function and is freed after the run.
    char* text = moxelSubstCore(interp, argv[1], 0, 1, 1, &code);
    if (!text) {
        moxelSetResult(interp, "{}", 2);
        // Nothing was run, and the caller learns why.
        return code != MOXEL_OK ? code : MOXEL_ERROR;
    }
    // Set before the run, so the substituted text is the result unless the script sets one of its
    // own. An empty text is shown as "{}".
    moxelSetResult(interp, *text ? text : "{}", 0);
    code = moxelEval(interp, text, 0);
    free(text);
    return code;
}
