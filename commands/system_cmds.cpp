// System, user, environment and memory commands (see system_cmds.h).
#include "commands/system_cmds.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands/escapes.h"
#include "core/cli.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/live_blocks.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/listing.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "lib/system.h"
#include "platform/system_info.h"

namespace {

// These wrappers turn the int answers of the system layer into the bool results the function
// pointers of moxelSystemFacts require; any nonzero answer counts as true. The user name needs no
// wrapper, because sys_user_name fits its pointer as it stands.
bool default_is_elevated() { return IsElevated() != 0; }
bool default_is_admin() { return IsUserAdmin() != 0; }
bool default_restart_elevated(int argc, char** argv) { return RestartElevated(nullptr, argc, argv) != 0; }

// A NULL text gives the empty result, so callers may pass a field straight through without testing
// it. The length comes from strlen, so the text ends at its first NUL.
void set_text(moxelInterp* interp, const char* text) { moxelSetResultText(interp, text ? text : "", text ? strlen(text) : 0); }

// An address or count word: decimal digits (a leading sign allowed), 0 without a number.
uint64_t read_address(const char* text) { return static_cast<uint64_t>(atoi64(text)); }

// Writes the address in unsigned decimal, the form in which scripts hand it back to free, memcpy
// and memset. The largest 64-bit address has 20 digits, so 32 bytes leave room for the terminator.
void set_address(moxelInterp* interp, uintptr_t address) {
    char text[32];
    snprintf(text, sizeof text, "%" PRIuPTR, address);
    moxelSetResult(interp, text, 0);
}

}  // namespace

// The commands below reach these four facts only through this table, so a replaced pointer takes
// effect at the next call. The initialisers go by position and must keep the member order of
// moxelSystemFacts.
moxelSystemFacts g_system_facts = {default_is_elevated, default_is_admin, default_restart_elevated, sys_user_name};

// Repeats the initialiser of g_system_facts; a change to one list must be made in the other, or a
// reset would leave different defaults from those at start-up.
void moxelResetSystemFacts() {
    g_system_facts = {default_is_elevated, default_is_admin, default_restart_elevated, sys_user_name};
}

// ---- Elevation and the user ---------------------------------------------------------------------

// elevate ?arguments?
int moxelCommandElevate(moxelInterp* interp, int argc, char** argv, void*) {
    bool ok;
    if (argc >= 2) {
        ok = g_system_facts.restart_elevated(argc, argv);
    } else {
        // The elevated program runs the same script.
        char* words[3] = {argv[0], g_script_name, nullptr};
        // The count includes the program word in words[0]: 2 with a script name, 1 when the name
        // is empty, so that no empty parameter is passed on.
        ok = g_system_facts.restart_elevated(g_script_name[0] ? 2 : 1, words);
    }
    moxelSetResult(interp, ok ? "1" : "0", 1);
    return MOXEL_OK;
}

int moxelCommandIsElevated(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 1) return moxelWrongArgs(interp, argc, argv);
    moxelSetResult(interp, g_system_facts.is_elevated() ? "1" : "0", 1);
    return MOXEL_OK;
}

int moxelCommandIsAdmin(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 1) return moxelWrongArgs(interp, argc, argv);
    moxelSetResult(interp, g_system_facts.is_admin() ? "1" : "0", 1);
    return MOXEL_OK;
}

// username: a name of any length.
int moxelCommandUsername(moxelInterp* interp, int, char**, void*) {
    moxelClearResult(interp);
    // user_name answers false both for an unknown name and for one that does not fit, so each
    // failure is retried with four times the room: 64, 256, 1024 and so on up to 1048576 bytes,
    // eight tries in all. After the last one the command fails with an empty result.
    for (size_t size = 64; size <= (1u << 20); size *= 4) {
        std::vector<char> name(size);
        if (g_system_facts.user_name(name.data(), size)) {
            set_text(interp, name.data());
            return MOXEL_OK;
        }
    }
    return MOXEL_ERROR;
}

// getsid account
int moxelCommandGetSid(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    char* sid = GetAccountSid(argv[1]);
    if (!sid) {
        moxelClearResult(interp);
        moxelReportError(interp, "%s: Failed at level %i in %s\r\n", argv[0], moxelFrameLevel(interp), moxelProcName(interp));
        moxelClearResult(interp);
        return MOXEL_ERROR;
    }
    // The SID text belongs to this command, so it is freed here, and only after the result has
    // been set from it.
    set_text(interp, sid);
    free(sid);
    return MOXEL_OK;
}

// ---- Host and network items ---------------------------------------------------------------------

namespace {

// Gives the time in the local zone; %e pads a one-digit day with a space. When the conversion
// fails the result is left alone, which means empty, since moxelCommandHostname cleared it
// beforehand.
void set_lease_time(moxelInterp* interp, int32_t when) {
    time_t t = static_cast<time_t>(when);
    char text[64];
    struct tm parts;
    if (!localtime_r(&t, &parts) || !strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &parts)) return;
    set_text(interp, text);
}

}  // namespace

// hostname ?adapter number?; info calls it with its item word as argv[0].
int moxelCommandHostname(moxelInterp* interp, int argc, char** argv, void*) {
    const char* item = argv[0];
    // Every item that has no text answers the empty text, never what an earlier command left.
    moxelClearResult(interp);
    // Answered first because it needs neither the network parameters nor an adapter record.
    if (strcmp(item, "adapter_count") == 0) {
        moxelSetResultInt(interp, get_adapter_count());
        return MOXEL_OK;
    }
    network_params params;
    // A zero return means the parameters were filled in and must be freed, both when an item
    // matches and when it does not. If the call fails, even a host item goes on to the adapter
    // lookup below.
    if (get_network_params(&params) == 0) {
        const char* text = nullptr;
        bool known = true;
        if (strcmp(item, "hostname") == 0) text = params.host_name;
        else if (strcmp(item, "domain") == 0) text = params.domain_name;
        else if (strcmp(item, "primary_dns") == 0) text = params.dns1;
        else if (strcmp(item, "secondary_dns") == 0) text = params.dns2;
        else known = false;
        if (known) {
            set_text(interp, text);
            free_network_params(&params);
            return MOXEL_OK;
        }
        free_network_params(&params);
    }
    // Adapter numbers count from 0, and a missing or negative one means the first adapter.
    int32_t adapter = argc >= 2 ? atol32(argv[1]) : 0;
    if (adapter < 0) adapter = 0;
    int count = get_adapter_count();
    // A number that is too large is cut to the count itself, one past the last adapter, so the
    // test below still rejects it. With two adapters, 5 becomes 2, 2 >= 2 fails, and the message
    // names adapter #3.
    if (adapter > count) adapter = count;
    adapter_info record;
    int16_t rc = get_adapter_info(&record, adapter, 1);
    // The order of the two tests matters: record.adapter_count is read only once rc says the
    // record was filled. For the same reason the record is freed on this path only when rc is 0.
    if (rc != 0 || adapter >= record.adapter_count) {
        if (rc == 0) free_adapter_info(&record);
        moxelReportError(interp, "info %s: Failed for adapter #%i at level %i in %s\r\n", item, adapter + 1,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The names are compared exactly, case included. An item that matches none of them leaves the
    // cleared result, so the answer is an empty text with MOXEL_OK.
    if (strcmp(item, "adapter_id") == 0) set_text(interp, record.adapter_name);
    else if (strcmp(item, "adapter_name") == 0) set_text(interp, record.description);
    else if (strcmp(item, "adapter_index") == 0) moxelSetResultInt(interp, static_cast<int32_t>(record.adapter_index));
    else if (strcmp(item, "adapter_type") == 0) moxelSetResultInt(interp, record.adapter_type);
    else if (strcmp(item, "dhcp_enabled") == 0) moxelSetResultInt(interp, record.dhcp_enabled);
    else if (strcmp(item, "dhcp_server") == 0) set_text(interp, record.dhcp_server);
    else if (strcmp(item, "gateway") == 0) set_text(interp, record.gateway);
    else if (strcmp(item, "ip_address") == 0) set_text(interp, record.ip_address);
    else if (strcmp(item, "netmask") == 0) set_text(interp, record.ip_mask);
    else if (strcmp(item, "mac_address") == 0) set_text(interp, record.mac);
    else if (strcmp(item, "fmac_address") == 0) set_text(interp, record.dashed_mac);
    else if (strcmp(item, "dhcp_start") == 0) set_lease_time(interp, record.lease_obtained);
    else if (strcmp(item, "dhcp_end") == 0) set_lease_time(interp, record.lease_expires);
    free_adapter_info(&record);
    return MOXEL_OK;
}

// ---- Process figures ----------------------------------------------------------------------------

// pid | tid
int moxelCommandPid(moxelInterp* interp, int, char** argv, void*) {
    // On Linux the main thread has the same id as its process, so pid and tid differ only when the
    // command runs on another thread.
    uint32_t id = strcmp(argv[0], "pid") == 0 ? static_cast<uint32_t>(getpid())
                                              : static_cast<uint32_t>(syscall(SYS_gettid));
    moxelSetResultInt(interp, id);
    return MOXEL_OK;
}

// mem_used ?process id? ?-ws?
int moxelCommandMemUsed(moxelInterp* interp, int argc, char** argv, void*) {
    bool working_set = false;
    // The whole line is scanned first, so -ws counts in any position and is not read as a process
    // id further down.
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-ws") == 0) working_set = true;
    if (working_set) {
        moxelSetResultInt(interp, static_cast<uint32_t>(query_working_set(0)));
        return MOXEL_OK;
    }
    int64_t pid = getpid();
    if (argc >= 2) {
        pid = atoi64(argv[1]);
        if (pid < 0) pid = 0;
    }
    // Bytes in use, whole: a process past 2 GB is not cut to a wrong figure.
    moxelSetResultInt(interp, GetProcessMemoryUsed(pid));
    return MOXEL_OK;
}

// util -source | -scriptname | -test
int moxelCommandUtil(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelClearResult(interp);
    // The first known option decides the answer and ends the command; unknown words before it are
    // passed over. The message after the loop appears only when no word matched, and it names the
    // first one.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcasecmp(a, "-source") == 0) {
            if (g_loaded_script) set_text(interp, g_loaded_script);
            return MOXEL_OK;
        }
        if (strcasecmp(a, "-scriptname") == 0) {
            set_text(interp, g_script_name);
            return MOXEL_OK;
        }
        if (strcasecmp(a, "-test") == 0) {
            ConsolePrintf("%s: About to run tests.tcl\r\n", argv[0]);
            KeyPrompt("Press a key...", 0, 0);
            // The script goes through the registered run command, with the private data stored
            // beside its handler, and its return code becomes that of util. The words are local
            // arrays because a handler takes writable char pointers.
            moxelCmd* run = moxelGetCommand(interp, "run");
            if (!run || !run->handler) return MOXEL_ERROR;
            char word[] = "run";
            char file[] = "tests.tcl";
            char* words[3] = {word, file, nullptr};
            return run->handler(interp, 2, words, run->privdata);
        }
    }
    ConsolePrintf("%s: Unknown test command '%s'\r\n", argv[0], argv[1]);
    KeyPrompt("Press a key...", 0, 0);
    return MOXEL_OK;
}

// ---- Environment --------------------------------------------------------------------------------

// setenv name value: the whole value, never cut; an empty value removes the variable.
int moxelCommandSetEnv(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    const char* value = argv[2];
    bool ok = false;
    // The environment holds no NUL byte: a binary name or value is refused, not cut short.
    bool binary = false;
    for (int i = 1; i <= 2; ++i) {
        // SIZE_MAX is left out of the comparison because it is no usable length. Otherwise a word
        // longer than its strlen has a NUL inside: for five bytes with a NUL in third place, whole
        // is 5 and strlen is 2, so the word is refused.
        size_t whole = moxelWordLength(argv, i);
        binary = binary || (whole != SIZE_MAX && whole > strlen(argv[i]));
    }
    // An empty name or one with '=' is invalid for setenv and is refused here. Removing a variable
    // that does not exist succeeds and answers 1. A refusal shows only as the result 0; the
    // command itself still returns MOXEL_OK.
    if (*name && !strchr(name, '=') && !binary) ok = (*value ? setenv(name, value, 1) : unsetenv(name)) == 0;
    moxelSetResult(interp, ok ? "1" : "0", 1);
    return MOXEL_OK;
}

// getenv name
int moxelCommandGetEnv(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // An unset variable and an empty one both give the empty text, so a script cannot tell them
    // apart by this command.
    const char* value = getenv(argv[1]);
    char* escaped = moxelEscape(value ? value : "");
    size_t n = strlen(escaped);
    // The limit is tested on the escaped text, since that is what becomes the result and escaping
    // can make it longer than the variable's value.
    if (!moxelCheckValueSize(interp, n, argv[0])) {
        free(escaped);
        return MOXEL_ERROR;
    }
    moxelSetResultText(interp, escaped, n);
    free(escaped);
    return MOXEL_OK;
}

// ---- Raw memory ---------------------------------------------------------------------------------

namespace {

int invalid_arguments(moxelInterp* interp, char** argv) {
    moxelClearResult(interp);
    moxelReportError(interp, "%s: %s argument(s) at level %i in %s\r\n", argv[0], "Invalid", moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// The plain variable a word names (a link answers with its target), or NULL.
moxelVar* plain_variable(moxelInterp* interp, const char* name) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    // NULL makes the callers read the word itself as an address. The name of a constant or an
    // array, such as buf, then parses as 0 and is refused.
    if (!var || var->type != VAR_AUTO || var->is_constant || var->table || var->stack) return nullptr;
    return var;
}

int raw_malloc(moxelInterp* interp, char** argv) {
    int64_t size = atoi64(argv[1]);
    void* block = nullptr;
    // One byte more than asked, all zero: a text written into the block stays terminated.
    if (size > 0 && static_cast<uint64_t>(size) <= MOXEL_MAX_VALUE) block = calloc(static_cast<size_t>(size) + 1, 1);
    if (!block) {
        moxelClearResult(interp);
        moxelReportError(interp, "%s: %s argument '%s' at level %i in %s\r\n", argv[0], "Invalid", argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // raw_free accepts only addresses listed here, so a block left out could not be freed by a
    // script. The size recorded is the one asked for: malloc 10 allocates 11 bytes and records 10,
    // leaving the spare terminator byte out.
    moxelLiveBlockAdd(block, static_cast<size_t>(size), MOXEL_BLOCK_MALLOC);
    set_address(interp, reinterpret_cast<uintptr_t>(block));
    return MOXEL_OK;
}

int raw_free(moxelInterp* interp, char** argv) {
    moxelVar* var = plain_variable(interp, argv[1]);
    // The address comes from the variable's value if the word names a plain variable, otherwise
    // from the word. A variable without a value reads as the empty text, hence 0, and is refused.
    std::string text = var ? (var->value ? var->value : "") : argv[1];
    int64_t given = atoi64(text.c_str());
    if (given <= 0) {
        moxelReportError(interp, "free: Bad argument at level %i in %s\r\n", moxelFrameLevel(interp), moxelProcName(interp));
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    uintptr_t address = static_cast<uintptr_t>(given);
    // Only the start of a block that malloc handed out and that is still live may be freed.
    if (moxelLiveBlockAt(address, nullptr) != MOXEL_BLOCK_MALLOC) {
        moxelExceptionReport(argv[0], "Heap or pointer exception");
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    // The entry goes before the memory does, so the table does not list a block that has already
    // been released.
    moxelLiveBlockRemove(reinterpret_cast<void*>(address));
    free(reinterpret_cast<void*>(address));
    // With the variable at 0, a second free of the same name stops at the test for a positive
    // address.
    if (var) moxelSetVar(interp, argv[1], "0");
    moxelSetResult(interp, "1", 1);
    return MOXEL_OK;
}

int raw_memcpy(moxelInterp* interp, int argc, char** argv) {
    uintptr_t destination = static_cast<uintptr_t>(read_address(argv[1]));
    uintptr_t source = static_cast<uintptr_t>(read_address(argv[2]));
    int64_t count = atoi64(argv[3]);
    bool terminate = argc >= 5 && strcmp(argv[4], "-t") == 0;
    auto refuse = [&]() {
        moxelClearResult(interp);
        moxelReportError(interp, "%s: Error in arguments at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    };
    // With -t the count includes the terminator, so the least is 2: one byte copied and one zero.
    // Without it a single byte will do.
    if (destination == 0 || source == 0 || count < (terminate ? 2 : 1)) return refuse();
    if (static_cast<uint64_t>(count) > MOXEL_MAX_VALUE) return refuse();
    size_t written = static_cast<size_t>(count);
    // With -t and a count of 5, four bytes are read from the source and the fifth stays at the
    // zero the buffer was filled with. All five are written, so the target check must cover
    // written, not copied.
    size_t copied = terminate ? written - 1 : written;
    // The destination lies inside one live object, the source in readable memory; the bytes go
    // through a copy of their own, so overlapping ranges copy as memmove would.
    moxelVar* var = nullptr;
    int target = moxelRawWriteTarget(interp, destination, written, &var);
    if (target == MOXEL_WRITE_REFUSED) return refuse();
    std::vector<unsigned char> bytes(written, 0);
    // The read comes before any write, so a source that cannot be read leaves the destination
    // unchanged.
    if (!moxelReadMemory(source, bytes.data(), copied)) return refuse();
    memcpy(reinterpret_cast<void*>(destination), bytes.data(), written);
    // var is set when the destination belongs to a variable's value; the edit is committed only
    // after the bytes are in place.
    if (var) moxelCommitEdit(var, true);
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

int raw_memset(moxelInterp* interp, char** argv) {
    int64_t count = atoi64(argv[3]);
    if (count <= 0) return invalid_arguments(interp, argv);
    // Only the first character of the word counts: abc fills with a. An empty word gives the NUL
    // character.
    char c = argv[2][0];
    // A variable name is tried before an address, and the two differ: a variable gets a new value
    // of the given length, while a block is filled in place and cannot grow.
    if (plain_variable(interp, argv[1])) {
        // The value becomes count copies of the character: the text is made anew at that size,
        // so a count past the old text grows it instead of writing past its end.
        if (!moxelCheckValueSize(interp, static_cast<uint64_t>(count), argv[0])) return MOXEL_ERROR;
        // A NUL character gives an empty value, as the value is passed on as a C string that would
        // end at its first byte anyway. The result is still the count.
        std::string text(c ? static_cast<size_t>(count) : 0, c);
        if (moxelSetVar(interp, argv[1], text.c_str()) != 0) return MOXEL_ERROR;
        moxelSetResultInt(interp, count);
        return MOXEL_OK;
    }
    uintptr_t address = static_cast<uintptr_t>(read_address(argv[1]));
    moxelVar* var = nullptr;
    // The word must read as a positive number and the count must be within the value limit before
    // the target is looked up; either failure counts as a refused write, and no byte is touched.
    int target = atoi64(argv[1]) > 0 && static_cast<uint64_t>(count) <= MOXEL_MAX_VALUE
                     ? moxelRawWriteTarget(interp, address, static_cast<size_t>(count), &var)
                     : MOXEL_WRITE_REFUSED;
    if (target == MOXEL_WRITE_REFUSED) {
        moxelReportError(interp, "%s: Address %s not found at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        moxelSetResult(interp, "0", 1);
        return MOXEL_ERROR;
    }
    memset(reinterpret_cast<void*>(address), c, static_cast<size_t>(count));
    if (var) moxelCommitEdit(var, true);
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

}  // namespace

// malloc size | free address-or-variable | memcpy destination source count ?-t? |
// memset address-or-variable character count
int moxelCommandMalloc(moxelInterp* interp, int argc, char** argv, void*) {
    const char* word = argv[0];
    // argc includes the command word, so memcpy and memset need three arguments and the other two
    // need one. Too few words give the usage error.
    int needed = strcmp(word, "memcpy") == 0 || strcmp(word, "memset") == 0 ? 4 : 2;
    if (argc < needed) return moxelWrongArgs(interp, argc, argv);
    if (strcmp(word, "malloc") == 0 && argc == 2) return raw_malloc(interp, argv);
    if (strcmp(word, "free") == 0 && argc == 2) return raw_free(interp, argv);
    if (strcmp(word, "memcpy") == 0) return raw_memcpy(interp, argc, argv);
    if (strcmp(word, "memset") == 0 && argc == 4) return raw_memset(interp, argv);
    // Reached with too many words, as in malloc 10 20, or with a command word not listed above.
    // memcpy does not come here for extra words, since its optional -t makes its argument count
    // vary.
    return invalid_arguments(interp, argv);
}
