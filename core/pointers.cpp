// Variable tests and pointer commands.
#include "core/pointers.h"


#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "core/errors.h"
#include "core/live_blocks.h"
#include "core/vars.h"
#include "lib/hash_table.h"
#include "lib/numbers.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "platform/memory_access.h"

namespace {

// Shared ending of the yes/no commands: the reply is the text "1" or "0", each one character long,
// which is the length passed along.
void answer(moxelInterp* interp, bool yes) { moxelSetResult(interp, yes ? "1" : "0", 1); }

// Takes both letter cases, so F and f both give 15. Characters that are no hex digit get a value
// above every base used here.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 99 is larger than 16, so the single test d >= base in read_digits rejects foreign characters
    // as well as digits too big for the base.
    return 99;
}

// Digits of one base after a prefix: false when there are none or one does not belong.
bool read_digits(const char* s, int base, uint64_t* value, int* count) {
    // Unsigned, so a digit string too long for 64 bits wraps in a defined way instead of
    // overflowing a signed type.
    uint64_t v = 0;
    int n = 0;
    for (; *s; ++s, ++n) {
        int d = digit_value(*s);
        // The outputs are left untouched on this path, so a caller that tries several bases in
        // turn keeps its zeros after a failed try.
        if (d >= base) return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    *value = v;
    *count = n;
    // A bare prefix such as "0x" has no digits and so does not count as a literal.
    return n > 0;
}

// Asks the system once and keeps the answer, since moxelReadTextAt needs it on each call.
size_t page_size() {
    static size_t size = sys_page_size();
    return size;
}

// Variables of these two types keep an address as decimal text in value, so moxelCommandAddressOfb
// must parse that text rather than take the address of the text itself.
bool is_struct_part(const moxelVar* var) { return var->type == VAR_STRUCT || var->type == VAR_FIELD; }

// Reports the address in signed decimal, the same form the commands accept, and returns
// MOXEL_ERROR so that callers can report and leave in one statement.
int invalid_address(moxelInterp* interp, const char* word, int64_t address) {
    moxelReportError(interp, "%s: %s address '%" PRId64 "' at level %i in %s\r\n", word, "Invalid", address,
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

// Writes n bytes at address when they lie inside one live object; false (nothing written) else.
bool checked_write(moxelInterp* interp, uintptr_t address, const void* bytes, size_t n) {
    // Writing nothing counts as success and needs no valid target; storing an empty text into a
    // struct member ends here.
    if (n == 0) return true;
    moxelVar* holder = nullptr;
    // The whole range is put to the check before the first byte is copied, so a refused write
    // never leaves a partial change behind.
    int where = moxelRawWriteTarget(interp, address, n, &holder);
    if (where == MOXEL_WRITE_REFUSED) return false;
    memcpy(reinterpret_cast<void*>(address), bytes, n);
    // Only a write into a variable's value text comes with a holder to notify. The call has to
    // follow the memcpy, because the edit it commits is the one just made.
    if (where == MOXEL_WRITE_VALUE && holder) moxelCommitEdit(holder, true);
    return true;
}

// The text a variable holds as setb's variable mode reads it.
std::string plain_text(moxelVar* var) {
    // Building a std::string from a null pointer is undefined, so a variable without a value reads
    // as empty text.
    if (!var->value) return "";
    // A positive size is an explicit byte count and wins over the text length, so a value with
    // zero bytes inside is copied whole.
    size_t n = var->size > 0 ? static_cast<size_t>(var->size) : moxelVarTextLength(var);
    return std::string(var->value, n);
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------------

int moxelParseNumberLiteral(const char* text, int64_t* value, int* bytes) {
    *value = 0;
    *bytes = 0;
    // Both outputs are already zero here, so callers can read them even when no literal was found.
    if (!text || !*text) return MOXEL_LITERAL_NONE;
    // Failed tries below leave v and digits at zero, so each later branch starts clean. "08" shows
    // the fall-through: 8 is no octal digit, so the text goes on to the decimal test.
    uint64_t v = 0;
    int digits = 0;
    int kind = MOXEL_LITERAL_NONE;
    int count = 0;
    char a = text[0];
    // Lowering the second character lets 0X, 0B, 0O and &H match as well. A one-character text
    // gives '\0', which matches no prefix letter.
    char b = text[1] ? static_cast<char>(tolower_ascii(static_cast<unsigned char>(text[1]))) : '\0';
    if ((a == '0' || a == '&') && b == (a == '0' ? 'x' : 'h') && read_digits(text + 2, 16, &v, &digits)) {
        kind = MOXEL_LITERAL_HEX;
        // Two hex digits make a byte: "0x1234" has 4 digits and counts 2, while a single digit
        // such as "0x7" counts 0, meaning no stated width.
        count = digits >= 2 ? digits / 2 : 0;
    } else if ((a == '0' || a == '&') && b == 'b' && read_digits(text + 2, 2, &v, &digits)) {
        kind = MOXEL_LITERAL_BINARY;
        count = digits >= 8 ? digits / 8 : 0;
    } else if ((a == '0' || a == 'o' || a == 'O') && b == 'o' && read_digits(text + 2, 8, &v, &digits)) {
        kind = MOXEL_LITERAL_OCTAL_O;
        // An octal digit carries three bits, so 6 digits give 18 / 8 = 2 bytes, rounded down.
        count = digits >= 3 ? 3 * digits / 8 : 0;
    } else if (a == '0' && (!text[1] || read_digits(text + 1, 8, &v, &digits))) {
        // A lone "0" lands here too, with value 0, no digits counted and therefore no stated
        // width.
        kind = MOXEL_LITERAL_OCTAL;
        count = digits >= 3 ? 3 * digits / 8 : 0;
    } else if (is_numeric_text(text)) {
        kind = MOXEL_LITERAL_DECIMAL;
        v = static_cast<uint64_t>(atoi64(text));
    }
    // Applies to the byte count, not to the digits: "0xFF" goes from 1 to 2 and "0x1234" from 2 to
    // 3, while sixteen hex digits give 8 and stay at 8. The setb command narrows its write width
    // by this figure.
    if (count != 0 && count % 8 != 0) ++count;
    *value = static_cast<int64_t>(v);
    *bytes = count;
    return kind;
}

// Gathers the text chunk by chunk in a local string and makes the heap copy only at the end, so
// the early failures have nothing to release and leave *out null. On success the caller owns the
// copy; the commands here hand it on to moxelAdoptResult.
bool moxelReadTextAt(uintptr_t address, size_t max, char** out, size_t* n) {
    *out = nullptr;
    if (n) *n = 0;
    if (address == 0) return false;
    std::string text;
    size_t page = page_size();
    uintptr_t at = address;
    bool first = true;
    while (text.size() < max) {
        // One read per page: a page is readable as a whole or not at all.
        size_t chunk = page - static_cast<size_t>(at % page);
        if (chunk > max - text.size()) chunk = max - text.size();
        // Unsigned addition wraps, so a sum below the start means the chunk reaches the top of the
        // address space and there is nowhere to go on to.
        if (at + chunk < at) break;
        std::string piece(chunk, '\0');
        if (!moxelReadMemory(at, piece.data(), chunk)) {
            // An unreadable first chunk is a bad address. An unreadable later one merely ends the
            // text, and what was gathered so far is returned.
            if (first) return false;
            break;
        }
        first = false;
        // The result equals chunk when no terminator was found, which is how the loop tells a
        // finished text from one that continues on the next page.
        size_t end = strnlen(piece.data(), chunk);
        text.append(piece.data(), end);
        if (end < chunk) break;
        at += chunk;
    }
    *out = moxelCopyText(text.data(), text.size());
    if (n) *n = text.size();
    return true;
}

// Null reads as address 0, which the callers treat as no address, so a variable without a value
// needs no test of its own.
int64_t moxelAddressValue(const char* text) { return text ? atoi64(text) : 0; }

// ---- Variable tests ----------------------------------------------------------------------------------

int moxelCommandIsEmpty(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    if (!*name) {
        answer(interp, true);
        return MOXEL_OK;
    }
    // A name with a parenthesis is an element reference. A missing element answers 0 here, unlike
    // a missing plain variable, which answers 1 below.
    if (strchr(name, '(')) {
        char* element = nullptr;
        bool found = moxelLookupVar(interp, name, &element, 0) != 0;
        answer(interp, found && (!element || !*element));
        return MOXEL_OK;
    }
    moxelVar* var = moxelGetVar(interp, name, -1);
    bool empty = !var;
    if (var) {
        // Containers are judged by their contents, and one whose table was never created counts as
        // empty. A stack variable without a stack object falls through to the value test.
        if (var->type == VAR_ARRAY || var->type == VAR_DICTIONARY)
            empty = !var->table || var->table->count() == 0;
        else if (var->type == VAR_STACK && var->stack)
            empty = var->stack->empty() != 0;
        else
            empty = !var->value || (!*var->value && var->size <= 0);
    }
    answer(interp, empty);
    return MOXEL_OK;
}

// All arguments that do not start with a dash are joined without a separator into one name, so "a"
// and "b" test the variable "ab". Options may stand anywhere, and unknown ones are skipped.
int moxelCommandIsSet(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool nocase = false;
    std::string name;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            if (strcasecmp(argv[i], "-nocase") == 0) nocase = true;
            continue;
        }
        name += argv[i];
    }
    bool found = false;
    // With options alone no name is left, and the answer stays 0.
    if (!name.empty()) {
        // The case flag is passed to the element lookup only; a plain name is looked up the same
        // way with or without it.
        if (name.find('(') != std::string::npos)
            found = moxelLookupVar(interp, name.c_str(), nullptr, nocase ? 1 : 0) != 0;
        else
            found = moxelGetVar(interp, name.c_str(), -1) != nullptr;
    }
    answer(interp, found);
    return MOXEL_OK;
}

// A missing argument and an unknown variable both answer 0, with no usage error.
int moxelCommandIsConst(moxelInterp* interp, int argc, char** argv, void*) {
    moxelVar* var = argc >= 2 ? moxelGetVar(interp, argv[1], -1) : nullptr;
    answer(interp, var && var->is_constant);
    return MOXEL_OK;
}

// Tests the argument text itself; no variable of that name is looked up.
int moxelCommandIsNull(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    answer(interp, !*argv[1]);
    return MOXEL_OK;
}

int moxelCommandIsNumeric(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The first test makes an empty text answer 0 whatever is_numeric_text says about it.
    answer(interp, *argv[1] && is_numeric_text(argv[1]));
    return MOXEL_OK;
}

// Reads the is_protected flag; an unknown variable answers 0 rather than failing.
int moxelCommandIsStatic(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    answer(interp, var && var->is_protected);
    return MOXEL_OK;
}

// A missing or empty name answers 0, but a name that matches no variable is an error, unlike in
// moxelCommandIsConst.
int moxelCommandIsPointer(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2 || !*argv[1]) {
        answer(interp, false);
        return MOXEL_OK;
    }
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var) {
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    answer(interp, var->is_pointer != 0);
    return MOXEL_OK;
}

int moxelCommandSizeOf(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    const char* type = argv[1];
    // Default for every type name not matched below, so an unknown word answers 4 instead of
    // failing. Note that "float" answers 8, the same as "double".
    const char* size = "4";
    if (strcasecmp(type, "char") == 0 || strcasecmp(type, "byte") == 0) size = "1";
    else if (strcasecmp(type, "short") == 0) size = "2";
    else if (strcasecmp(type, "float") == 0 || strcasecmp(type, "double") == 0 || strcasecmp(type, "int64") == 0)
        size = "8";
    moxelSetResult(interp, size, 1);
    return MOXEL_OK;
}

int moxelCommandItem(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelClearResult(interp);
    const char* name = argv[1];
    // With -literal last, the first argument is returned as text without a lookup. An empty one
    // gives way to the default, which exists only when there are more than three words; otherwise
    // argv[2] would be the option itself.
    if (argc >= 3 && strcmp(argv[argc - 1], "-literal") == 0) {
        if (*name) moxelSetResult(interp, name, 0);
        else if (argc > 3) moxelSetResult(interp, argv[2], 0);
        return MOXEL_OK;
    }
    const char* value = moxelDeref(interp, name);
    // Both a failed lookup and the empty list "{}" lead to the default, while a value that is an
    // empty text is returned as it is.
    if (value && strcmp(value, "{}") != 0) return MOXEL_OK;  // the result holds it already
    // Without a default the result must be cleared, because the lookup may have left "{}" in it.
    if (argc >= 3) moxelSetResult(interp, argv[2], 0);
    else moxelClearResult(interp);
    return MOXEL_OK;
}

// ---- Addresses ----------------------------------------------------------------------------------------

int moxelCommandAddressOf(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var) {
        moxelReportError(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (var->is_constant) {
        moxelReportError(interp, "%s: Can't return the address of const '%s' at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // This is the address of the variable record, not of its text. moxelCommandOfAddress expects
    // that form for anything but a pointer variable and follows the record's first field to the
    // text.
    moxelSetResultInt(interp, static_cast<int64_t>(reinterpret_cast<intptr_t>(var)));
    return MOXEL_OK;
}

int moxelCommandAddressOfb(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var) {
        moxelReportError(interp, "%s: '%s' not found or not handled at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (var->is_constant) {
        moxelReportError(interp, "%s: Can't return the address of const '%s' at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // For these types the address wanted is the one written in value; a null value comes out as 0.
    if (is_struct_part(var)) {
        moxelSetResultInt(interp, moxelAddressValue(var->value));
        return MOXEL_OK;
    }
    // Points at the value bytes directly, so it goes stale once the variable gets a new buffer. A
    // variable without a value gives 0.
    moxelSetResultInt(interp, static_cast<int64_t>(reinterpret_cast<intptr_t>(var->value)));
    return MOXEL_OK;
}

// The argument is either a variable holding an address or, when no such variable exists, the
// address itself. A pointer variable is followed once, straight to the bytes; anything else is
// followed twice, through the pointer stored at the address.
int moxelCommandOfAddress(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    int64_t address = 0;
    bool pointer = false;
    int size = 0;
    if (var) {
        if (var->type == VAR_STRUCT || var->type == VAR_ARRAY || var->type == VAR_VARIANT) {
            moxelReportError(interp, "%s: Can't dereference struct or array '%s' at level %i in %s\r\n", argv[0],
                             argv[1], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        address = moxelAddressValue(var->value);
        pointer = var->is_pointer != 0;
        size = var->size;
    } else {
        address = moxelAddressValue(argv[1]);
    }
    // Texts that are not numbers also end here, since they parse as 0.
    if (address <= 0) return invalid_address(interp, argv[0], address);
    uintptr_t at = static_cast<uintptr_t>(address);
    // For a pointer with a size, exactly that many bytes are returned, zero bytes included, with
    // no search for a terminator.
    if (pointer && size > 0) {
        std::string bytes(static_cast<size_t>(size), '\0');
        if (!moxelReadMemory(at, bytes.data(), bytes.size())) return invalid_address(interp, argv[0], address);
        moxelSetResultText(interp, bytes.data(), bytes.size());
        return MOXEL_OK;
    }
    if (!pointer) {
        // The address holds a pointer to a text (a variable record starts with its value).
        uintptr_t text_at = 0;
        if (!moxelReadMemory(at, &text_at, sizeof text_at)) return invalid_address(interp, argv[0], address);
        // A record whose value pointer is null has no text: that is an empty result, not an error.
        if (text_at == 0) {
            moxelClearResult(interp);
            return MOXEL_OK;
        }
        at = text_at;
    }
    char* text = nullptr;
    size_t n = 0;
    // On failure the message shows the address being read, which after the extra step is the inner
    // one and not the one the script passed.
    if (!moxelReadTextAt(at, g_moxel_value_limit, &text, &n))
        return invalid_address(interp, argv[0], static_cast<int64_t>(at));
    // The heap text is handed over to the interpreter, so it is not freed here.
    moxelAdoptResult(interp, text, n);
    return MOXEL_OK;
}

// A variable argument reads a signed integer at the address it holds, while a bare address reads
// text. The width argument therefore has no effect on the second form.
int moxelCommandOfAddressb(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    int64_t address = 0;
    if (var) {
        if (var->is_constant) {
            moxelReportError(interp, "%s: Can't dereference const '%s' at level %i in %s\r\n", argv[0], argv[1],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        if (var->type == VAR_STRUCT || var->type == VAR_ARRAY || var->type == VAR_VARIANT) {
            moxelReportError(interp,
                             "%s: Can't dereference '%s' as struct member, variant or array element at level %i in "
                             "%s\r\n",
                             argv[0], argv[1], moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        address = moxelAddressValue(var->value);
    } else {
        address = moxelAddressValue(argv[1]);
        // Catches zero, negative and non-numeric arguments before the shared checks, so a zero
        // address further down can only come from a variable.
        if (address < 1) {
            moxelReportError(interp, "%s: '%s' resolves to NULL address at level %i in %s\r\n", argv[0], argv[1],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    int64_t size = argc >= 3 ? atoi64(argv[2]) : 4;
    if (size < 1) size = 1;
    if (address < 0) return invalid_address(interp, argv[0], address);
    // A variable holding no address gives an empty result instead of an error.
    if (address == 0) {
        moxelClearResult(interp);
        return MOXEL_OK;
    }
    uintptr_t at = static_cast<uintptr_t>(address);
    if (!var) {
        char* text = nullptr;
        size_t n = 0;
        if (!moxelReadTextAt(at, g_moxel_value_limit, &text, &n)) return invalid_address(interp, argv[0], address);
        moxelAdoptResult(interp, text, n);
        return MOXEL_OK;
    }
    int64_t value = 0;
    // Width 1 reads one byte, 2 and 3 read two, and 4 or more read four, so asking for 8 still
    // reads four. The signed types extend the sign: a byte 0xFF comes back as -1.
    if (size < 2) {
        int8_t v = 0;
        if (!moxelReadMemory(at, &v, sizeof v)) return invalid_address(interp, argv[0], address);
        value = v;
    } else if (size < 4) {
        int16_t v = 0;
        if (!moxelReadMemory(at, &v, sizeof v)) return invalid_address(interp, argv[0], address);
        value = v;
    } else {
        int32_t v = 0;
        if (!moxelReadMemory(at, &v, sizeof v)) return invalid_address(interp, argv[0], address);
        value = v;
    }
    moxelSetResultInt(interp, value);
    return MOXEL_OK;
}

// Works in two modes. With a literal, the bytes go to the address the target already holds; with a
// source variable, they go into that variable's own text and the target is then made to point
// there. All paths set done, and the end of the function turns it into the result or the error.
int moxelCommandSetb(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool literal = false;
    for (int i = 3; i < argc; ++i)
        if (strcasecmp(argv[i], "-value") == 0) literal = true;
    int64_t width = 4;
    // The fourth word is the width unless it is the -value option; text that is no number gives 0
    // and is raised to 1.
    if (argc >= 4 && strcasecmp(argv[3], "-value") != 0) {
        width = atoi64(argv[3]);
        if (width < 1) width = 1;
    }
    const char* name = argv[1];
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (var && var->is_constant) {
        moxelReportError(interp, "%s: Can't set value to const '%s' at level %i in %s\r\n", argv[0], name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // An unknown target is created empty and marked as a pointer, so it passes the pointer test
    // below. It holds no address yet, so only the source mode can succeed with it.
    if (!var) {
        if (moxelSetVar(interp, name, "") != 0 || !(var = moxelGetVar(interp, name, -1))) {
            moxelReportError(interp, "%s: Can't create new pointer variable '%s' at level %i in %s\r\n", argv[0], name,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        var->is_pointer = 1;
    }
    moxelVar* source = literal ? nullptr : moxelGetVar(interp, argv[2], -1);
    // A target named as its own source is dropped, so argv[2] is then taken as plain text. This
    // also guarantees that freeing the target's value later cannot free the source's bytes.
    if (source == var) source = nullptr;
    // A copy is needed: the source's bytes may be overwritten below, and the text is still used
    // for the result and the error message.
    std::string text = source ? plain_text(source) : std::string(argv[2]);
    if (!var->is_pointer) {
        moxelReportError(interp, "%s: Lvalue argument '%s' is not a pointer or member at level %i in %s\r\n", argv[0],
                         name, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    bool member = var->type == VAR_FIELD;
    int64_t number = 0;
    int bytes = 0;
    int kind = moxelParseNumberLiteral(text.c_str(), &number, &bytes);
    // A literal that states its width can narrow the write but never widen it: with the default of
    // 4, "0xFF" reports 2 and writes two bytes, while a decimal number reports 0 and leaves 4.
    if (kind != MOXEL_LITERAL_NONE && bytes > 0 && bytes < width) width = bytes;
    // A member never takes more than its declared size, or the write would run into its neighbour.
    if (member && (width > var->size || width == 0)) width = var->size;
    bool done = false;
    if (!source) {
        int64_t address = moxelAddressValue(var->value);
        uintptr_t at = address > 0 ? static_cast<uintptr_t>(address) : 0;
        if (at == 0) {
            done = false;
        } else if (kind == MOXEL_LITERAL_NONE) {
            // Text goes into a member's bytes only, up to its length, without a terminator.
            if (member && var->size > 0) {
                size_t n = text.size() < static_cast<size_t>(var->size) ? text.size() : static_cast<size_t>(var->size);
                done = checked_write(interp, at, text.data(), n);
            }
        } else if (width == 1 || width == 2 || width == 4) {
            // These widths are written without consulting var->size; other widths must fit in it.
            // The bytes are taken from the start of number, which on a little-endian machine are
            // its low ones.
            done = checked_write(interp, at, &number, static_cast<size_t>(width));
        } else if (width <= var->size) {
            // The low bytes of the value, never more than the width asks for (nor than 8).
            size_t n = width > 8 ? 8 : static_cast<size_t>(width);
            done = checked_write(interp, at, &number, n);
        }
    } else if (!member && kind != MOXEL_LITERAL_NONE && source->type == VAR_AUTO && !source->is_constant &&
               !source->is_pointer && source->value) {
        // The pointer takes the source's value text as its address; the number goes into that text's
        // own bytes, never past its end. A struct member keeps its address: it is never moved.
        size_t room = source->size > 0 ? static_cast<size_t>(source->size) : moxelVarTextLength(source);
        // Width 1 reduces the number to 0..255, so 300 is stored as 44.
        int64_t stored = width == 1 ? static_cast<int64_t>(static_cast<uint8_t>(atoi64(text.c_str()))) : number;
        size_t n = width > 8 ? 8 : static_cast<size_t>(width);
        // The source's text sets the limit. For "65" at width 4 the room is 2, so a little-endian
        // machine stores 41 00 in hex over the two digits.
        if (n > room) n = room;
        uintptr_t at = reinterpret_cast<uintptr_t>(source->value);
        // The target is changed only after the write succeeded; a refused write leaves its old
        // address in place.
        if (n > 0 && checked_write(interp, at, &stored, n)) {
            // A signed 64-bit decimal takes at most 20 characters plus the terminator.
            char address[24];
            snprintf(address, sizeof address, "%" PRIdPTR, static_cast<intptr_t>(at));
            free(var->value);
            var->value = moxelCopyText(address);
            // The known length must follow the replaced buffer, or later reads would use the
            // length of the old address text.
            moxelVarKnowTextLength(var, strlen(address));
            var->changed = 1;
            done = true;
        }
    }
    if (!done) {
        moxelReportError(interp, "%s: Failed to dereference address '%s' (%s) for var '%s' at level %i in %s\r\n",
                         argv[0], argv[2], text.c_str(), name, moxelFrameLevel(interp), moxelProcName(interp));
        // Set after the report, so the script finds "0" as the result along with the error status.
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    // Returns the text as it was before the write, not the bytes now stored.
    moxelSetResultText(interp, text.data(), text.size());
    return MOXEL_OK;
}

int moxelCommandSysFree(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var) {
        moxelReportError(interp, "%s: Invalid variable name '%s' at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    // Only a plain value is the variable's own to release; an address, a table or a constant is not.
    if (var->type != VAR_AUTO || var->is_constant || var->is_pointer || var->subscript) {
        moxelExceptionReport(argv[0], "Invalid address");
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    // Released: the variable holds the empty text, so nothing uses or frees the old value again.
    moxelWritePlainVar(var, "", 0);
    // Has to come after the value is replaced, so that the links are refreshed from the empty
    // text.
    moxelRefreshLinks(var);
    moxelSetResult(interp, "1", 1);
    return MOXEL_OK;
}
