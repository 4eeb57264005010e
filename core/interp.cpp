// Interpreter object, command table and results.
#include "core/interp.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "core/errors.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"

// Holds the interpreter's life from set-up to release, its sorted command table, its result and
// the helpers that classify, parse, join and format values. The result is one heap block owned by
// the interpreter; it is reused, adopted or handed out, and may stay pending in a variable until
// it is resolved. Commands are kept in name order and found by binary search behind a small cache,
// and changes to the table raise an epoch counter. Work that belongs to other modules, such as
// freeing variables and procedure records, goes through hooks. Frames are released before the
// table and the root frame last.
moxelInterp* _pglobal_interp = nullptr;
int g_current_line = 0;
// The hooks start out null, and the code here tests a hook before it calls it.
moxelInterpHooks g_interp_hooks = {};

namespace {

// Writers check the value limit before they build a value; a result past the hard limit would
// need a length the interpreter cannot record, so it is a fault of the writer, stopped loudly
// rather than kept with a wrong length.
void check_result_size(size_t n, const char* where) {
    // A length equal to the limit passes. The check has to come before a length is narrowed to the
    // int kept in result_len.
    if (n <= MOXEL_MAX_VALUE) return;
    char msg[160];
    snprintf(msg, sizeof msg, "FATAL: value too long for the result (%zu bytes) in %s\r\n", n, where);
    fatal_exit(msg, MOXEL_FATAL_EXIT);
}

// Gives null when malloc fails, unlike moxelCopyText, which ends the program; a caller that cannot
// go on without the copy has to test it.
char* heap_copy(const char* text) {
    size_t n = strlen(text);
    char* copy = static_cast<char*>(malloc(n + 1));
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}

// Plain byte order, case included. Both the insertion and the lookup depend on it; a different
// order in one of them would make records impossible to find.
int compare_names(const char* a, const char* b) { return strcmp(a, b); }

// A frame with its variables.
void free_frame(moxelInterp* interp, moxelCallFrame* frame) {
    if ((frame->vars || frame->var_index || frame->holds_links) && g_interp_hooks.free_frame_vars)
        g_interp_hooks.free_frame_vars(interp, frame);
    // Must come before the frame is freed, because a long name is a heap block of its own that
    // only the frame points to.
    moxelSetFrameProcName(frame, nullptr);
    free(frame);
}

bool other_record_has(const moxelInterp* interp, int except, void* privdata) {
    for (int i = 0; i < interp->command_count; ++i)
        if (i != except && interp->commands[i].privdata == privdata) return true;
    return false;
}

// A procedure record goes with the last entry that carries it.
void release_privdata(moxelInterp* interp, int index) {
    // Has to run while the record is still at index and before its name or place is given up. Flag
    // bit 1 marks entries whose privdata is a procedure record; other privdata is left to its
    // owner.
    moxelCmd& cmd = interp->commands[index];
    if (!cmd.privdata || !(cmd.flags & 1)) return;
    if (other_record_has(interp, index, cmd.privdata)) return;
    if (g_interp_hooks.free_proc) g_interp_hooks.free_proc(cmd.privdata);
}

// Position where name belongs in the sorted table, found by binary search; *found set when a
// record of that name is there.
int insert_position(const moxelInterp* interp, const char* name, bool* found) {
    // Searches the half-open range from lo to hi. With the records a and c, the name b narrows it
    // from 0..2 to 0..1 and then to 1..1, so it goes to position 1, between them. An empty table
    // gives 0.
    int lo = 0, hi = interp->command_count;
    *found = false;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int c = compare_names(interp->commands[mid].name, name);
        if (c == 0) {
            *found = true;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Every character of p satisfies ok (an empty rest counts).
template <typename Pred>
bool all_of(const char* p, Pred ok) {
    for (; *p; ++p)
        if (!ok(*p)) return false;
    return true;
}

// second has to be given in lower case; the arithmetic makes its capital, so 'x' also accepts 'X'.
// A text of one character fails on its terminator, so nothing past it is read.
bool prefix_is(const char* text, char first, char second) {
    return text[0] == first && (text[1] == second || text[1] == second - 'a' + 'A');
}

// Wants exactly one point and at least one digit, after an optional sign: "-3.25", ".5" and "1."
// pass, while "." and "1.2.3" do not. Exponents are left to is_sci_form.
bool is_float_form(const char* p) {
    if (*p == '+' || *p == '-') ++p;
    int dots = 0, digits = 0;
    for (; *p; ++p) {
        if (*p == '.')
            ++dots;
        else if (is_digit(*p))
            ++digits;
        else
            return false;
    }
    return dots == 1 && digits > 0;
}

// 1 integer within 32 bits, 2 integer beyond, 0 not an integer.
int integer_form(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    // The comparison sees the character before the pointer moves past it, so both signs are
    // skipped and just the minus is remembered.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!*p) return 0;
    uint64_t value = 0;
    bool big = false;
    for (; *p; ++p) {
        if (!is_digit(*p)) return 0;
        if (!big) {
            value = value * 10u + static_cast<uint64_t>(*p - '0');
            // Adding up stops once the value is past 2147483648, so a long row of digits cannot
            // overflow; the loop still goes on to reject a character that is no digit.
            if (value > 2147483648u) big = true;
        }
    }
    // The negative side reaches one further: "-2147483648" gives 1 and "2147483648" gives 2.
    if (big || (!negative && value > 2147483647u)) return 2;
    return 1;
}

// Needs something in front of the e and at least one digit behind it: "1.5e-3" passes, "e5" and
// "1e" do not.
bool is_sci_form(const char* p) {
    const char* mantissa = p;
    while (is_digit(*p) || *p == '+' || *p == '-' || *p == '.') ++p;
    if (p == mantissa || (*p != 'e' && *p != 'E')) return false;
    ++p;
    if (*p == '+' || *p == '-') ++p;
    return *p && all_of(p, is_digit);
}

// Orders strings from short to long. Equal lengths compare as equal, and qsort then leaves their
// order open.
int compare_by_length(const void* a, const void* b) {
    size_t la = strlen(*static_cast<char* const*>(a));
    size_t lb = strlen(*static_cast<char* const*>(b));
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

}  // namespace

// ---- Lifecycle and result ----------------------------------------------------------------------

void moxelInitInterp(moxelInterp* interp) {
    // The struct has to come in zeroed: the watch list is not set here, but moxelFreeInterp frees
    // it by its count.
    if (!interp) return;
    interp->level = 0;
    // calloc leaves the frame without variables, name or parent. It is both the current and the
    // root frame until a procedure frame is put on top.
    interp->callframe = static_cast<moxelCallFrame*>(calloc(1, sizeof(moxelCallFrame)));
    if (!interp->callframe) moxelOutOfMemory("moxelInitInterp");
    interp->callframe->var_serial = moxelNewFrameSerial();
    interp->rootframe = interp->callframe;
    interp->commands = nullptr;
    interp->command_count = 0;
    // Until the first registration sets this flag, moxelGetCommand answers null.
    interp->commands_sorted = 0;
    ++g_command_epoch;
    interp->command_counter = 0;
    interp->trace_text = nullptr;
    interp->trace_on = 0;
    interp->trace_names = nullptr;
    interp->trace_count = 0;
    interp->result = heap_copy("");
    interp->result_room_of = nullptr;
    interp->result_len = 0;
    interp->result_var = nullptr;
    interp->result_defer_ok = 0;
    // The interpreter set up last becomes the global one.
    _pglobal_interp = interp;
}

int moxelFreeInterp(moxelInterp* interp) {
    if (!interp) return 0;
    // A freed interpreter is no longer the one global routines fall back on.
    if (_pglobal_interp == interp) _pglobal_interp = nullptr;
    interp->result_var = nullptr;
    static const char* const standard_vars[] = {
        "argc",        "argv",         "argv0",     "env",       "eof",
        "exe_name",    "false",        "NAN",       "pi",        "qbf",
        "autoexec_ran", "tcl_cli",     "tcl_cgi",   "tcl_date",  "tcl_precision",
        "tcl_threaded", "tcl_config",  "tcl_version", "true",    "win64",
        "errorCode",   "errorInfo",    "errorLine", "errorMsg",
    };
    // Done while the frames still exist, since the variables are looked up through the
    // interpreter.
    for (const char* name : standard_vars) moxelUnsetSystemVar(interp, name);
    // Procedure frames still open go first (none is left behind), the root frame last.
    while (interp->callframe && interp->callframe->parent) {
        moxelCallFrame* frame = interp->callframe;
        interp->callframe = frame->parent;
        free_frame(interp, frame);
    }
    moxelFreeCommands(interp);
    free(interp->result);
    free(interp->trace_text);
    free_string_array(&interp->trace_names, interp->trace_count);
    free_string_array(&interp->watch_names, interp->watch_count);
    if (interp->callframe) free_frame(interp, interp->callframe);
    // Leaves no pointer to freed memory in the struct. The struct itself is not freed; it belongs
    // to the caller.
    memset(interp, 0, sizeof *interp);
    return 0;
}

// While result_var is set, the result is that variable's value and interp->result is out of date.
// This copies the value into the result block, and does nothing when no variable is pending.
void moxelResolveResult(moxelInterp* interp) {
    moxelVar* var = interp ? interp->result_var : nullptr;
    if (!var) return;
    interp->result_var = nullptr;
    moxelSetResult(interp, var->value ? var->value : "", var->size > 0 ? var->size : 0);
}

// Takes over the block instead of copying it. It must come from malloc, hold a terminator at n and
// not be the present result, which is freed here.
void moxelAdoptResult(moxelInterp* interp, char* block, size_t n) {
    check_result_size(n, "moxelAdoptResult");
    free(interp->result);
    interp->result = block;
    // Forgets the measured room whenever the block changes: malloc may hand out the same address
    // again for a block of another size.
    interp->result_room_of = nullptr;
    interp->result_var = nullptr;
    interp->result_type = 0;
    interp->result_len = static_cast<int>(n);
}

// Hands the result block to the caller, who frees it, and leaves an empty result behind. A result
// pending in result_var is dropped, not copied, so it has to be resolved first. The length is
// counted to the first zero byte.
char* moxelTakeResult(moxelInterp* interp, size_t* n) {
    char* empty = static_cast<char*>(malloc(1));
    if (!empty) moxelOutOfMemory("moxelTakeResult");
    empty[0] = '\0';
    char* block = interp->result;
    *n = block ? strlen(block) : 0;
    if (!block) block = heap_copy("");
    interp->result = empty;
    interp->result_room_of = nullptr;
    interp->result_var = nullptr;
    interp->result_type = 0;
    interp->result_len = 0;
    return block;
}

// ---- Value size limit ---------------------------------------------------------------------------

bool moxelCheckValueSize(moxelInterp* interp, size_t n, const char* command) {
    // The configurable limit can lower the hard one but not raise it. A length equal to the limit
    // still fits.
    size_t limit = g_moxel_value_limit < MOXEL_MAX_VALUE ? g_moxel_value_limit : MOXEL_MAX_VALUE;
    if (n <= limit) return true;
    moxelReportError(interp, "%s: Value too long (%zu bytes, the limit is %zu) at level %i in %s\r\n",
                     command && *command ? command : "moxel", n, limit, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return false;
}

bool moxelCheckValueSum(moxelInterp* interp, size_t a, size_t b, const char* command) {
    size_t n = 0;
    // A sum that does not fit in size_t is treated as the largest length and refused, where a
    // wrapped sum would look small and pass.
    if (__builtin_add_overflow(a, b, &n)) n = SIZE_MAX;
    return moxelCheckValueSize(interp, n, command);
}

// A len of 0 or less means that the text is measured with strlen. A null text leaves the
// interpreter with a null result of length 0, which readers of the result have to expect.
int moxelSetResult(moxelInterp* interp, const char* text, int len) {
    if (!interp) return 0;
    interp->result_var = nullptr;
    // A new result is no dictionary unless the dict command that sets it says so afterwards.
    interp->result_type = 0;
    char* copy = nullptr;
    size_t n = 0;
    if (text) {
        n = len > 0 ? static_cast<size_t>(len) : *text ? strlen(text) : 0;
        check_result_size(n, "moxelSetResult");
        // The result's own block is reused when the text fits and the block is not much larger
        // than needed; the text may be (part of) the old result, hence memmove.
        char* old = interp->result;
        if (old) {
            // The room is asked of the allocator once per block and kept, since results are set
            // very often.
            if (interp->result_room_of != old) {
                interp->result_room = malloc_usable_size(old);
                interp->result_room_of = old;
            }
            size_t room = interp->result_room;
            // n must stay below room to leave a byte for the terminator. With a room of 1000,
            // lengths 250 to 999 reuse the block, while 249 gets a smaller one so that a short
            // result does not hold on to a large block. Blocks of up to 256 bytes are reused for
            // whatever fits.
            if (n < room && (room <= 256 || n >= room / 4)) {
                if (n) memmove(old, text, n);
                old[n] = '\0';
                interp->result_len = static_cast<int>(n);
                return 0;
            }
        }
        // Copy before freeing: the text may be (part of) the old result.
        copy = static_cast<char*>(malloc(n + 1));
        if (!copy) moxelOutOfMemory("moxelSetResult");
        memcpy(copy, text, n);
        copy[n] = '\0';
    }
    free(interp->result);
    interp->result = copy;
    interp->result_room_of = nullptr;
    interp->result_len = 0;
    if (!copy) return 0;
    interp->result_len = static_cast<int>(n);
    return 0;
}

// Counts from 1, so the 0 of a freshly cleared frame is not a serial that was given out.
uint64_t moxelNewFrameSerial() {
    static uint64_t last = 0;
    return ++last;
}

namespace {

void drop_frame_proc_name(moxelCallFrame* frame) {
    // A name is stored in one of three ways: in the frame's inline buffer, in a heap block of its
    // own, or lent by the caller. Only the heap block is the frame's to free.
    if (frame->proc_name && frame->proc_name != frame->proc_name_inline && !frame->proc_name_lent)
        free(frame->proc_name);
    frame->proc_name = nullptr;
    frame->proc_name_lent = false;
}

}  // namespace

void moxelSetFrameProcName(moxelCallFrame* frame, const char* name) {
    if (!name) {
        drop_frame_proc_name(frame);
        return;
    }
    moxelSetFrameProcNameN(frame, name, strlen(name));
}

// Keeps the caller's pointer without a copy, so the text must outlive the frame or stay in place
// until another name is set.
void moxelLendFrameProcName(moxelCallFrame* frame, const char* name) {
    drop_frame_proc_name(frame);
    frame->proc_name = const_cast<char*>(name);
    frame->proc_name_lent = name != nullptr;
}

void moxelSetFrameProcNameN(moxelCallFrame* frame, const char* name, size_t n) {
    // The old name is released before the new one is copied, so name must not point into this
    // frame's present name.
    drop_frame_proc_name(frame);
    if (!name) return;
    // Strictly less, to leave a byte for the terminator; longer names go to the heap.
    if (n < sizeof frame->proc_name_inline) {
        memcpy(frame->proc_name_inline, name, n);
        frame->proc_name_inline[n] = '\0';
        frame->proc_name = frame->proc_name_inline;
    } else {
        frame->proc_name = static_cast<char*>(malloc(n + 1));
        if (!frame->proc_name) moxelOutOfMemory("moxelSetFrameProcName");
        memcpy(frame->proc_name, name, n);
        frame->proc_name[n] = '\0';
    }
}

// Walks outward from the current frame to the first one at or below the level. With frames at
// levels 3, 2, 1 and 0, level 2 gives that frame, level 9 gives the innermost one and a negative
// level gives the root.
moxelCallFrame* moxelGetCallFrame(moxelInterp* interp, int level) {
    if (!interp) return nullptr;
    if (level < 0) level = 0;
    if (level == 0 && interp->rootframe) return interp->rootframe;
    moxelCallFrame* frame = interp->callframe;
    while (frame) {
        if (frame->level <= level || !frame->parent) return frame;
        frame = frame->parent;
    }
    return nullptr;
}

const char* moxelProcName(moxelInterp* interp) {
    if (!interp || !interp->callframe || !interp->callframe->proc_name) return "root";
    return interp->callframe->proc_name;
}

// ---- Command table ------------------------------------------------------------------------------

uint32_t g_command_epoch = 1;

int moxelRegisterCommand(moxelInterp* interp, const char* name, moxelCmdHandler handler,
                         void* privdata, uint16_t flags) {
    if (!interp || !name) return 1;
    if (moxelGetCommand(interp, name)) return MOXEL_DEFINED;
    bool found = false;
    int pos = insert_position(interp, name, &found);
    if (found) return MOXEL_DEFINED;  // a "::" spelling can differ from the stored one
    // The name copy and the larger table are both obtained before a record moves, so a failure
    // leaves the table's contents as they were.
    char* copy = heap_copy(name);
    if (!copy) return 1;
    size_t n = static_cast<size_t>(interp->command_count) + 1;
    moxelCmd* grown = static_cast<moxelCmd*>(realloc(interp->commands, n * sizeof(moxelCmd)));
    if (!grown) {
        free(copy);
        return 1;
    }
    interp->commands = grown;
    // realloc can move the table and the insertion shifts the records behind pos, so pointers to
    // records obtained earlier no longer hold. The counter lets code that keeps such pointers
    // notice.
    ++g_command_epoch;
    // Lookups answer null while the flag is off, so a table with a gap in it is not searched.
    interp->commands_sorted = 0;
    memmove(grown + pos + 1, grown + pos,
            static_cast<size_t>(interp->command_count - pos) * sizeof(moxelCmd));
    grown[pos].name = copy;
    grown[pos].handler = handler;
    grown[pos].privdata = privdata;
    grown[pos].flags = flags;
    ++interp->command_count;
    interp->commands_sorted = 1;
    return 0;
}

// Gives the position counted from 1, so that 0 can mean not found; callers subtract 1 to index the
// table. One leading "::" of the name is ignored. The records have to be in name order.
int moxelFindCommand(moxelCmd* commands, int count, const char* name) {
    if (!commands || !name || count < 1) return 0;
    if (name[0] == ':' && name[1] == ':') name += 2;
    // The two ends are compared first, because the loop below looks only at records strictly
    // between lo and hi. For the same reason a table of one or two records is finished after these
    // tests.
    if (compare_names(commands[0].name, name) == 0) return 1;
    if (compare_names(commands[count - 1].name, name) == 0) return count;
    if (count <= 2) return 0;
    int lo = 0, hi = count - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        int c = compare_names(commands[mid].name, name);
        if (c == 0) return mid + 1;
        if (c > 0)
            hi = mid;
        else
            lo = mid;
    }
    return 0;
}

namespace {

// Lookups remembered by name: a slot holds the table position a name was last found at. A hit is
// checked against the record's own name, so a table that changed since gives a miss, not a
// wrong record.
constexpr uint32_t kLookupSlots = 512;  // power of two
struct LookupSlot {
    // The table's address tells interpreters apart, since they share the slots. A slot not used
    // yet holds null and so cannot match a table.
    const moxelCmd* table;
    int index;
};
LookupSlot g_lookup[kLookupSlots];

uint32_t lookup_hash(const char* name) {
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = (h ^ *p) * 16777619u;
    // The slot is chosen by the low nine bits, 0 to 511; the shift mixes higher bits into them.
    return h ^ (h >> 15);
}

}  // namespace

moxelCmd* moxelGetCommand(moxelInterp* interp, const char* name) {
    if (!interp || !name || !interp->commands || interp->command_count < 1 ||
        !interp->commands_sorted)
        return nullptr;
    const char* bare = name[0] == ':' && name[1] == ':' ? name + 2 : name;
    LookupSlot& slot = g_lookup[lookup_hash(bare) & (kLookupSlots - 1)];
    // The index is tested against the count before the record is read, because the table may have
    // shrunk at the same address. Two names that share a slot replace each other there, which
    // costs a search but not a wrong answer.
    if (slot.table == interp->commands && slot.index < interp->command_count &&
        strcmp(interp->commands[slot.index].name, bare) == 0)
        return &interp->commands[slot.index];
    // Passes name and not bare: the search takes off one "::" itself, and passing bare could take
    // off a second one.
    int index = moxelFindCommand(interp->commands, interp->command_count, name);
    if (!index) return nullptr;
    slot.table = interp->commands;
    slot.index = index - 1;
    return &interp->commands[index - 1];
}

// Adds bits and clears none; a name that is not registered is ignored. The table's layout and the
// epoch stay as they are.
void moxelSetCommandFlag(moxelInterp* interp, const char* name, uint16_t bit) {
    moxelCmd* cmd = moxelGetCommand(interp, name);
    if (cmd) cmd->flags = static_cast<uint16_t>(cmd->flags | bit);
}

// Compares the stored name exactly, so a leading "::" is not skipped as it is in a lookup. Returns
// 1 when a record was removed and 0 when there was none.
int moxelUnregisterCommand(moxelInterp* interp, const char* name) {
    if (!interp || !name) return 0;
    int index = -1;
    for (int i = 0; i < interp->command_count; ++i) {
        if (strcmp(interp->commands[i].name, name) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) return 0;
    ++g_command_epoch;
    // Comes before the record is overwritten, because it reads privdata and flags from that place.
    release_privdata(interp, index);
    free(interp->commands[index].name);
    memmove(interp->commands + index, interp->commands + index + 1,
            static_cast<size_t>(interp->command_count - index - 1) * sizeof(moxelCmd));
    --interp->command_count;
    // The last record is handled apart: the table goes back to null, as in a new interpreter, and
    // realloc is not asked for size 0.
    if (interp->command_count == 0) {
        free(interp->commands);
        interp->commands = nullptr;
    } else {
        // Shrinking cannot lose the records; keep the old block if realloc declines.
        void* shrunk =
            realloc(interp->commands, static_cast<size_t>(interp->command_count) * sizeof(moxelCmd));
        if (shrunk) interp->commands = static_cast<moxelCmd*>(shrunk);
    }
    return 1;
}

// One handler can be registered under several names, so the search starts again after each
// removal, which shifts the records. The result is 1 even when no command had the handler.
int moxelUnregisterHandler(moxelInterp* interp, moxelCmdHandler handler) {
    if (!interp || !handler) return 0;
    for (;;) {
        const char* name = moxelHandlerName(interp, handler);
        if (!name) break;
        char* copy = heap_copy(name);  // the record's name goes with the record
        if (!copy) moxelOutOfMemory("moxelUnregisterHandler");
        int removed = moxelUnregisterCommand(interp, copy);
        free(copy);
        if (!removed) break;
    }
    return 1;
}

// Gives the first match in name order. The text belongs to the record, so it has to be copied
// before that command is removed.
const char* moxelHandlerName(moxelInterp* interp, moxelCmdHandler handler) {
    if (!interp) return nullptr;
    for (int i = 0; i < interp->command_count; ++i)
        if (interp->commands[i].handler == handler) return interp->commands[i].name;
    return nullptr;
}

int moxelCountCommandsByPrivdata(moxelInterp* interp, void* privdata) {
    if (!interp) return 0;
    int n = 0;
    for (int i = 0; i < interp->command_count; ++i)
        if (interp->commands[i].privdata == privdata) ++n;
    return n;
}

int moxelFreeCommands(moxelInterp* interp) {
    if (!interp) return 1;
    ++g_command_epoch;
    // From the end, so that each shared procedure record is freed by the last entry carrying it.
    for (int i = interp->command_count - 1; i >= 0; --i) {
        // With the count lowered as the loop goes, the check for other carriers sees just the
        // entries still alive. If entries 2 and 5 share a record, entry 5 leaves it alone and
        // entry 2 frees it.
        release_privdata(interp, i);
        free(interp->commands[i].name);
        interp->commands[i].privdata = nullptr;
        interp->command_count = i;
    }
    free(interp->commands);
    interp->commands = nullptr;
    interp->command_count = 0;
    return 0;
}

// ---- Value routines -----------------------------------------------------------------------------

const char* moxelVarTypeName(int type) {
    static const char* const names[] = {"auto",    "const",      "array", "struct",
                                        "field",   "pointer",    "variant", "dictionary",
                                        "stack",   "unknown",    "list"};
    // The bounds match the eleven names above; a new type needs both its name and a larger bound.
    if (type < 0 || type > 10) return "error";
    return names[type];
}

// Picks the base from the prefix, in either case: "0x1F" gives 31, "0b101" gives 5, "0o17" gives
// 15 and "&hFF" gives 255. The return value is 1 only for "&" followed by another letter than h or
// b; *out is then 0.
int moxelParseInteger(moxelInterp* interp, const char* text, int64_t* out) {
    (void)interp;
    if (out) *out = 0;
    if (!text || !out) return 0;
    if (text[0] == '0' && text[1]) {
        char c = static_cast<char>(tolower_ascii(static_cast<unsigned char>(text[1])));
        if (c == 'x') {
            *out = static_cast<int64_t>(parse_hex64(text + 2));
            return 0;
        }
        if (c == 'b') {
            *out = static_cast<int64_t>(parse_binary64(text + 2));
            return 0;
        }
        if (c == 'o') {
            *out = static_cast<int64_t>(parse_octal64(text + 2));
            return 0;
        }
    }
    if (text[0] == '&') {
        char c = static_cast<char>(tolower_ascii(static_cast<unsigned char>(text[1])));
        if (c == 'h') {
            *out = static_cast<int64_t>(parse_hex64(text + 2));
            return 0;
        }
        if (c == 'b') {
            *out = static_cast<int64_t>(parse_binary64(text + 2));
            return 0;
        }
        return 1;
    }
    *out = atoi64(text);
    return 0;
}

// The first form that fits wins, so the order of the tests counts: the prefixed forms come before
// the plain integer, and a text in braces before the exponent form. Returns 0 without writing when
// a pointer is null or the buffer has fewer than 256 bytes.
int moxelValueType(const char* text, char* out, int size) {
    if (!text || !out || size < 256) return 0;
    const char* kind = "string";
    size_t len = strlen(text);
    if (len == 0) {
        kind = "empty";
    } else if (is_float_form(text)) {
        kind = "float";
    } else if ((prefix_is(text, '0', 'x') || prefix_is(text, '&', 'h')) && all_of(text + 2, is_hex)) {
        // A bare "0x" or "&h" also ends up here, since all_of accepts an empty rest.
        kind = "hexint";
    } else if ((prefix_is(text, '0', 'b') || prefix_is(text, '&', 'b')) &&
               all_of(text + 2, [](char c) { return c == '0' || c == '1'; })) {
        kind = "binary";
    } else if (prefix_is(text, '0', 'o') && all_of(text + 2, [](char c) { return c >= '0' && c <= '7'; })) {
        kind = "octal";
    } else if (int k = integer_form(text)) {
        kind = k == 1 ? "integer" : "int64";
    } else if (text[0] == '{' && text[len - 1] == '}') {
        // Looks at the first and last characters alone; the braces between them are not matched
        // up.
        kind = "list";
    } else if (is_sci_form(text)) {
        kind = "sci";
    }
    strcpy_max(out, kind, size - 1);
    return 1;
}

// Checks the form only, not whether the variable exists: "$a(1)" and "_x(k)" give 1, "a()" and
// "a(1" give 0. What follows the closing parenthesis is not looked at.
int moxelIsArrayRef(const char* text) {
    if (!text) return 0;
    if (*text == '$') ++text;
    char c = text[0];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != '.' && c != '_' && c != '&') return 0;
    const char* open = strchr(text + 1, '(');
    if (!open) return 0;
    const char* close = strchr(open + 1, ')');
    // At least one character between "(" and a later ")".
    while (close && close == open + 1) close = strchr(close + 1, ')');
    return close ? 1 : 0;
}

// Null and empty words count as empty_len, for callers that write them in a visible form. For the
// words a and an empty one with empty_len 2 the sum is 1 + 2 + 1 = 4, the length of "a {}".
size_t moxelJoinedLength(char** argv, int argc, int start, size_t empty_len) {
    size_t total = 0;
    for (int i = start; i < argc; ++i) {
        size_t n = argv[i] && argv[i][0] ? strlen(argv[i]) : empty_len;
        total = moxelValueSum(total, moxelValueSum(n, i > start ? 1 : 0));
    }
    return total;
}

char* moxelJoinArgs(char** argv, int argc, int start) {
    if (!argv || start < 0 || start >= argc) return nullptr;
    // A single word is copied unchanged, with its braces, and the caller's word is not altered.
    if (argc - start == 1) {
        char* copy = heap_copy(argv[start] ? argv[start] : "");
        if (!copy) moxelOutOfMemory("moxelJoinArgs");
        return copy;
    }
    // Outer braces go from the caller's words themselves; then the length is known before the
    // text is built.
    size_t total = 0;
    for (int i = start; i < argc; ++i) {
        char* word = argv[i] ? argv[i] : const_cast<char*>("");
        size_t n = strlen(word);
        if (n > 0 && word[0] == '{' && word[n - 1] == '}') {
            size_t lead = 0;
            while (word[lead] == '{') ++lead;
            // Moves the text down together with its terminator. "{{a b}}" becomes "a b}}" here and
            // "a b" after the next loop; the blank then earns it one pair of braces again.
            memmove(word, word + lead, n - lead + 1);
            n -= lead;
            while (n > 0 && word[n - 1] == '}') word[--n] = '\0';
        }
        bool wrap = strchr(word, ' ') || strchr(word, '\t');
        total = moxelValueSum(total, n + (wrap ? 2 : 0) + (i > start ? 1 : 0));
    }
    // By now the caller's words have already lost their outer braces, even though null is
    // returned.
    if (!moxelValueFits(total, 0)) return nullptr;
    char* out = static_cast<char*>(malloc(total + 1));
    if (!out) moxelOutOfMemory("moxelJoinArgs");
    char* w = out;
    for (int i = start; i < argc; ++i) {
        const char* word = argv[i] ? argv[i] : "";
        size_t n = strlen(word);
        if (i > start) *w++ = ' ';
        // This must be the same test as in the measuring loop. The buffer has exactly the measured
        // size, and a word wrapped here but not counted there would write past its end.
        bool wrap = strchr(word, ' ') || strchr(word, '\t');
        if (wrap) *w++ = '{';
        memcpy(w, word, n);
        w += n;
        if (wrap) *w++ = '}';
    }
    *w = '\0';
    return out;
}

int moxelListProcsWords(moxelInterp* interp, char** lines, int count, char*** words) {
    *words = nullptr;
    if (!interp || !interp->commands) return 0;
    int n = 0;
    for (int i = 0; i < interp->command_count; ++i) {
        const char* name = interp->commands[i].name;
        n = append_string_array(words, n, &name, 1, 0);
    }
    char* all = nullptr;
    // Appending an empty text makes the block exist even without lines, so the scan has a string
    // to read.
    append_dynamic(&all, "", 0);
    for (int i = 0; lines && i < count; ++i)
        if (lines[i]) append_dynamic(&all, lines[i], 0);
    if (!all) moxelOutOfMemory("moxelListProcs");
    for (const char* p = all; *p;) {
        size_t keyword = 0;
        if (strncmp(p, "proc", 4) == 0 && (p[4] == ' ' || p[4] == '\t'))
            keyword = 4;
        else if (strncmp(p, "sub", 3) == 0 && (p[3] == ' ' || p[3] == '\t'))
            keyword = 3;
        if (!keyword) {
            ++p;
            continue;
        }
        // The name starts one character behind the keyword and runs to the next space or the end
        // of the text: "proc add {a b}" adds "#add" to the list.
        const char* name = p + keyword + 1;
        size_t len = strcspn(name, " ");
        char* entry = nullptr;
        append_dynamic(&entry, "#", 1);
        if (len > 0) append_dynamic(&entry, name, static_cast<int64_t>(len));
        if (!entry) moxelOutOfMemory("moxelListProcs");
        n = append_string_array(words, n, &entry, 1, 0);
        free(entry);
        p = name + len;
    }
    free(all);
    // Shorter words come first; the table's name order is lost here.
    if (n > 1) qsort(*words, static_cast<size_t>(n), sizeof(char*), compare_by_length);
    return n;
}

// Without the paging hook nothing is collected and the result is 0. The word list is freed as soon
// as the hook returns, so the hook must not hold on to it.
int moxelListProcs(moxelInterp* interp, char** lines, int count, intptr_t a, intptr_t b) {
    if (!g_interp_hooks.page_lines) return 0;
    char** words = nullptr;
    int n = moxelListProcsWords(interp, lines, count, &words);
    int result = g_interp_hooks.page_lines(lines, count, 64, 15, a, b, words, n);
    free_string_array(&words, n);
    return result;
}

int moxelUnsetSystemVar(moxelInterp* interp, const char* name) {
    if (!interp || !name || !g_interp_hooks.unset_system_var) return 1;
    return g_interp_hooks.unset_system_var(interp, name);
}

void moxelOutOfMemory(const char* where) {
    // The message is built on the stack, because the heap has just failed. Callers use their
    // pointer right after this call without another test, so it has to end the program.
    char msg[128];
    strcpy_max(msg, "FATAL: out of memory in ", 100);
    strcat_max(msg, where && *where ? where : "moxel", 100);
    strcat_max(msg, "\r\n", 2);
    fatal_exit(msg, MOXEL_FATAL_EXIT);
}

char* moxelCopyText(const char* text, size_t n) {
    char* copy = static_cast<char*>(malloc(n + 1));
    if (!copy) moxelOutOfMemory("moxelCopyText");
    // The test allows a null text together with length 0.
    if (n) memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

char* moxelCopyText(const char* text) { return moxelCopyText(text ? text : "", text ? strlen(text) : 0); }

// Two digits per division: integer results are formatted in every loop.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int moxelFormatUnsigned(char* buf, uint64_t v) {
    // The digit count from the bit length: 1233 / 4096 is just above log10(2), so t is the
    // count or one less.
    static constexpr uint64_t kPow10[20] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u,
                                            100000000u, 1000000000u, 10000000000u, 100000000000u,
                                            1000000000000u, 10000000000000u, 100000000000000u,
                                            1000000000000000u, 10000000000000000u, 100000000000000000u,
                                            1000000000000000000u, 10000000000000000000u};
    // Single digits are dealt with first, which also keeps 0 away from __builtin_clzll, whose
    // result for 0 is undefined.
    if (v < 10) {
        buf[0] = static_cast<char>('0' + v);
        buf[1] = '\0';
        return 1;
    }
    int bits = 64 - __builtin_clzll(v);
    int t = (bits * 1233) >> 12;
    // For 999 and 1000 alike there are 10 bits and t is 12330 >> 12 = 3; comparing with 1000 then
    // gives 3 digits for the first and 4 for the second. The largest value has 20 digits, so buf
    // needs 21 bytes.
    int digits = t + (v >= kPow10[t] ? 1 : 0);
    char* p = buf + digits;
    *p = '\0';
    // Fills the buffer from its end, two digits a round. For 1234 the remainder 34 reads the table
    // at 68 and 69, and the 12 left over is written below.
    while (v >= 100) {
        unsigned pair = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--p = kDigitPairs[v * 2 + 1];
        *--p = kDigitPairs[v * 2];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return digits;
}

int moxelFormatInt(char* buf, int64_t value) {
    if (value >= 0) return moxelFormatUnsigned(buf, static_cast<uint64_t>(value));
    buf[0] = '-';
    // The magnitude in unsigned arithmetic: INT64_MIN has no positive counterpart.
    return 1 + moxelFormatUnsigned(buf + 1, 0u - static_cast<uint64_t>(value));
}

void moxelSetResultInt(moxelInterp* interp, int64_t value) {
    // The longest text is that of INT64_MIN, 20 characters and the terminator, so 24 bytes are
    // enough.
    char text[24];
    int n = moxelFormatInt(text, value);
    moxelSetShortResult(interp, text, static_cast<size_t>(n));
}

void moxelSetResultText(moxelInterp* interp, const char* text, size_t n) {
    // An empty text needs its own call: moxelSetResult takes length 0 as a request to measure, and
    // would store the whole of a text that goes on after n.
    if (n == 0) {
        moxelSetResult(interp, "", 0);
        return;
    }
    // Checked while n is still a size_t; after the cast to int an oversized length could look
    // valid.
    check_result_size(n, "moxelSetResultText");
    moxelSetResult(interp, text, static_cast<int>(n));
}
