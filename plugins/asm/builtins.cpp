// CALL of a built-in name or a numeric address, and INT 21h.
#include <strings.h>
#include <unistd.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/random.h"
#include "lib/strings.h"
#include "platform/clock.h"
#include "platform/terminal.h"
#include "plugins/asm/machine.h"
#include "plugins/framework/dll_call.h"

namespace {

// ---- Memory blocks ----------------------------------------------------------------------------------
// Blocks from "malloc" belong to the program: those it does not free stay allocated (and
// reachable here) until the plug-in is unloaded. "free" takes only blocks of the current run.
struct memory_block {
    void* address;
    // The g_asm.run_id at the time of allocation. builtin_free compares it, so a later run cannot
    // free this block.
    uint32_t run;
};
struct block_list {
    std::vector<memory_block> blocks;
    ~block_list() {
        for (const memory_block& b : blocks) free(b.address);
    }
};
block_list g_blocks;

const char* const kDllErrors[] = {"Success",           "DLL name not specified", "Handle was not retrieved",
                                  "Invalid DLL Function", "Invalid parameter",   "Invalid DLL ordinal number",
                                  "Invalid DLL handle", "Internal error"};
constexpr int kMaxDllArgs = 20;

// Codes outside 0 to 7 share the last text, so 12 reads as "Internal error".
const char* dll_error_text(int32_t code) { return code >= 0 && code <= 7 ? kDllErrors[code] : kDllErrors[7]; }

// A popped item as a tape offset: its low 32 bits.
int64_t pop_offset() {
    int64_t item;
    stack_pop(&item);
    return low32(item);
}

char* tape_chars(int64_t offset) { return reinterpret_cast<char*>(g_asm.tape + offset); }

// The text at offset when it ends inside the tape; else NULL after the report.
const char* text_at(int64_t offset, const char* what, const asm_instruction* ins, int32_t eip) {
    if (tape_text_length(offset) < 0) {
        report_bad_tape_offset(what, offset, ins, eip);
        return nullptr;
    }
    return tape_chars(offset);
}

// Room for a buffer of up to want bytes at offset (cut at the tape's end); -1 after the report when
// the offset is outside the tape.
int64_t buffer_room(int64_t offset, int64_t want, const char* what, const asm_instruction* ins, int32_t eip) {
    if (!address_in_tape(offset)) {
        report_bad_tape_offset(what, offset, ins, eip);
        return -1;
    }
    // At offset 95 of a 100-byte tape the room is 5, so a wish for 20 gives 5.
    int64_t room = g_asm.tape_size - offset;
    return want < room ? want : room;
}

// Copies at most size - 1 characters of text and a NUL into the buffer (size counted with the NUL,
// cut at the tape's end); the characters written.
int64_t put_text(int64_t offset, int64_t size, const std::string& text) {
    // The offset must already be known to lie in the tape, because a negative one would make the
    // room too large. With size 4, "hello" is stored as "hel" and a NUL, and 3 is returned.
    int64_t room = g_asm.tape_size - offset;
    if (size > room) size = room;
    // With no room at all, not even the NUL is written.
    if (size <= 0) return 0;
    int64_t n = static_cast<int64_t>(text.size());
    if (n > size - 1) n = size - 1;
    memmove(g_asm.tape + offset, text.data(), static_cast<size_t>(n));
    g_asm.tape[offset + n] = 0;
    return n;
}

// A double holds whole numbers exactly up to 2^53, so an address below that survives the trip
// through a register and back.
double address_value(const void* p) { return static_cast<double>(reinterpret_cast<uintptr_t>(p)); }

FILE* find_stream(double handle) {
    int64_t fd = to_int64(handle);
    // Handle 0 is refused before the search. Other numbers must match a stream still listed in
    // g_asm.files, so a closed handle is not found.
    if (fd == 0) return nullptr;
    for (FILE* f : g_asm.files)
        if (fileno(f) == fd) return f;
    return nullptr;
}

// Setting g_asm.failed makes the asm command complete with code 1. The 0 returned here is handed
// on by int_close and int_write as their own result.
int invalid_stream(double bx) {
    g_asm.failed = true;
    ConsolePrintf("INT 21, 0xF: Invalid handle in BX: 0x%x\r\n", static_cast<unsigned>(to_int64(bx)));
    return 0;
}

// ---- The built-ins ----------------------------------------------------------------------------------

int builtin_eval(asm_instruction* ins, int32_t eip, double* regs) {
    // The script is popped first, so the program pushes the size, then the buffer, then the
    // script.
    int64_t script_at = pop_offset(), out_at = pop_offset(), size_at = pop_offset();
    const char* script = text_at(script_at, "eval", ins, eip);
    if (!script) return 0;
    const char* size_text = text_at(size_at, "eval", ins, eip);
    if (!size_text) return 0;
    // The size is passed as the offset of a decimal text, not as a number. Zero or less means the
    // result is not wanted, and the buffer offset is then neither checked nor used.
    int32_t size = atol32(size_text);
    // Checked before the script runs, so a bad buffer stops the program before the script has had
    // any effect.
    if (size > 0 && !address_in_tape(out_at)) return report_bad_tape_offset("eval", out_at, ins, eip);
    if (*script) {
        std::string copy = script;  // the script may change the tape's text through the host
        if (moxel_call_eval(g_asm.interp, copy.c_str()) != 0) {
            ConsolePrintf("Error calling [eval '%s']\r\n", copy.c_str());
            return 0;
        }
    }
    // The size here does not count the NUL, while put_text's does, hence the + 1: "10" allows 10
    // characters and an eleventh byte for the NUL. An empty script skips the evaluation but still
    // copies the interpreter's current result.
    if (size > 0) put_text(out_at, static_cast<int64_t>(size) + 1, moxel_result(g_asm.interp));
    regs[REG_AX] = 0;
    return 1;
}

// Serves both dtoa and itoa. The value is popped first, then the buffer offset, then the offset of
// the size text. This size counts the NUL: itoa of 12345 with size "4" stores "123" and leaves 3
// in ax.
int builtin_format(asm_instruction* ins, int32_t eip, double* regs, bool real) {
    const char* what = real ? "dtoa" : "itoa";
    int64_t item;
    stack_pop(&item);
    int64_t out_at = pop_offset(), size_at = pop_offset();
    const char* size_text = text_at(size_at, what, ins, eip);
    if (!size_text) return 0;
    int64_t size = real ? to_int64(atof_text(size_text)) : atol32(size_text);
    if (size <= 0) {
        ConsolePrintf("%s: Invalid buffer arguments\r\n", what);
        return 0;
    }
    // Used just to test the offset. The cut to the tape's end is made by put_text.
    if (buffer_room(out_at, size, what, ins, eip) < 0) return 0;
    std::string text;
    if (real) {
        // The stack item holds the bits of a double, so they are reinterpreted; a numeric
        // conversion would print a huge whole number instead.
        text = format_real("%f", std::bit_cast<double>(item));
    } else {
        char buf[32];
        snprintf(buf, sizeof buf, "%" PRId64, item);
        text = buf;
    }
    regs[REG_AX] = static_cast<double>(put_text(out_at, size, text));
    return 1;
}

int builtin_strcpy(asm_instruction* ins, int32_t eip, double* regs) {
    // Pop order is target, source, then the greatest number of characters to copy.
    int64_t target = pop_offset(), source = pop_offset();
    int64_t n;
    stack_pop(&n);
    // Judged on the requested count, not on the text's real length, and keeps a byte for the NUL.
    // On a 100-byte tape with target 90, a count of 9 passes and 10 is refused.
    if (target < 0 || n >= g_asm.tape_size - target) {
        g_asm.failed = true;
        ConsolePrintf("strcpy: Copy overflow\n");
        return 0;
    }
    const char* from = text_at(source, "strcpy", ins, eip);
    if (!from) return 0;
    // Still needed after the overflow test: with a 100-byte tape, target 150 and count -60, -60 >=
    // -50 is false and that test lets the target through.
    if (!address_in_tape(target)) return report_bad_tape_offset("strcpy", target, ins, eip);
    int64_t len = static_cast<int64_t>(strlen(from));
    // A negative count copies nothing but still writes the NUL at the target.
    if (n < 0) n = 0;
    if (len > n) len = n;
    // Source and target lie on the same tape and may overlap, which memmove allows and memcpy does
    // not.
    memmove(g_asm.tape + target, from, static_cast<size_t>(len));
    g_asm.tape[target + len] = 0;
    regs[REG_AX] = static_cast<double>(len);
    return 1;
}

// Serves strchr and strstr. The text to search is popped first, then the character code or the
// offset of the text to find. The answer in ax counts from the start of the searched text, not of
// the tape: "l" in "hello" gives 2, and -1 means not found.
int builtin_search(asm_instruction* ins, int32_t eip, double* regs, bool text) {
    const char* what = text ? "strstr" : "strchr";
    int64_t at = pop_offset();
    const char* hay = text_at(at, what, ins, eip);
    if (!hay) return 0;
    if (!text) {
        int64_t code;
        stack_pop(&code);
        char c = static_cast<char>(code & 0xFF);
        // Code 0 is answered with 0 here, because strchr would find the terminating NUL and give
        // the text's length.
        if (c == 0) {
            regs[REG_AX] = 0;
            return 1;
        }
        const char* p = strchr(hay, c);
        regs[REG_AX] = p ? static_cast<double>(p - hay) : -1.0;
        return 1;
    }
    const char* needle = text_at(pop_offset(), what, ins, eip);
    if (!needle) return 0;
    const char* p = strstr(hay, needle);
    regs[REG_AX] = p ? static_cast<double>(p - hay) : -1.0;
    return 1;
}

int builtin_gotoxy(asm_instruction* ins, int32_t eip) {
    const char* col = text_at(pop_offset(), "gotoxy", ins, eip);
    if (!col) return 0;
    const char* row = text_at(pop_offset(), "gotoxy", ins, eip);
    if (!row) return 0;
    int32_t x = atol32(col), y = atol32(row);
    // Column and row start at 1, so smaller numbers, including those from texts such as "0", are
    // raised to 1.
    GotoXY(x < 1 ? 1 : x, y < 1 ? 1 : y);
    return 1;
}

int builtin_setvar(asm_instruction* ins, int32_t eip, double* regs) {
    int64_t name_at = pop_offset(), value_at = pop_offset();
    if (!g_asm.interp || !moxel_host.set_var) {
        ConsolePrintf("setvar: Bad interpreter handle\r\n");
        return 0;
    }
    const char* name = text_at(name_at, "setvar", ins, eip);
    if (!name) return 0;
    if (!*name) {
        ConsolePrintf("setvar: Invalid argument in REG AX or BX\r\n");
        return 0;
    }
    const char* value = text_at(value_at, "setvar", ins, eip);
    if (!value) return 0;
    std::string n = name, v = value;
    // Through the host's assignment: an array element is written as the element.
    regs[REG_AX] = moxel_assign(g_asm.interp, n.c_str(), v.c_str());
    return 1;
}

int builtin_getvar(asm_instruction* ins, int32_t eip, double* regs) {
    // Cleared first, so each failure below leaves 0 in ax, while success leaves the buffer's
    // address.
    regs[REG_AX] = 0;
    // All three arguments must be on the stack before the first is popped: name, buffer, then the
    // greatest number of characters.
    if (g_asm.stack_count <= 2) {
        ConsolePrintf("setvar: Not enough (%li) argument(s) passed\r\n", static_cast<long>(g_asm.stack_count));
        return 0;
    }
    int64_t name_at = pop_offset(), buffer_at = pop_offset();
    int64_t n;
    stack_pop(&n);
    const char* name = text_at(name_at, "getvar", ins, eip);
    if (!name) return 0;
    if (n < 1 || !*name) {
        ConsolePrintf("setvar: Invalid argument(s) passed\r\n");
        return 0;
    }
    // Through the host's assignment, as setvar writes: an array element is read as the element.
    char* value = nullptr;
    if (!g_asm.interp || moxel_read_var(g_asm.interp, std::string(name).c_str(), &value) != 0) {
        // The value is the host's memory and goes back through host_free on each path, even when
        // the read failed but still set it.
        if (value) moxel_host.host_free(value);
        ConsolePrintf("setvar: Failed to retrieve variable '%s'\r\n", name);
        return 0;
    }
    int64_t len = static_cast<int64_t>(strlen(value));
    // The whole value and its NUL must fit on the tape, even when n would shorten it. On a
    // 100-byte tape, a value of 10 characters fits at offset 89 but not at 90.
    if (buffer_at < 0 || buffer_at + len >= g_asm.tape_size) {
        moxel_host.host_free(value);
        g_asm.failed = true;
        ConsolePrintf("setvar: Result will not fit into allocated buffer at %li\r\n", static_cast<long>(buffer_at));
        return 0;
    }
    // With n 5, "abcdefg" is stored as "abcde" plus a NUL, so the buffer needs n + 1 bytes.
    if (len > n) len = n;
    memcpy(g_asm.tape + buffer_at, value, static_cast<size_t>(len));
    moxel_host.host_free(value);
    g_asm.tape[buffer_at + len] = 0;
    // This is the buffer's memory address, not its tape offset.
    regs[REG_AX] = address_value(g_asm.tape + buffer_at);
    return 1;
}

int builtin_malloc(double* regs) {
    int64_t size = to_int64(regs[REG_AX]);
    // A size of zero or less ends the run as failed. An allocation that gives nothing is milder:
    // ax becomes 0 and the program continues.
    if (size <= 0) {
        g_asm.failed = true;
        ConsolePrintf("malloc: Invalid argument '%li'\r\n", static_cast<long>(size));
        regs[REG_AX] = 0;
        return 0;
    }
    // Past the size any value may have, the block is refused as one the system cannot give.
    void* p = static_cast<uint64_t>(size) <= MOXEL_MAX_VALUE ? malloc(static_cast<size_t>(size)) : nullptr;
    // Recorded with the current run, which is what lets builtin_free recognise it and block_list
    // release it at the end.
    if (p) g_blocks.blocks.push_back({p, g_asm.run_id});
    regs[REG_AX] = address_value(p);
    return 1;
}

int builtin_free(double* regs) {
    uint64_t address = static_cast<uint64_t>(to_int64(regs[REG_AX]));
    for (size_t i = 0; i < g_blocks.blocks.size(); ++i) {
        const memory_block& b = g_blocks.blocks[i];
        // Both the address and the run must match, so a number that malloc did not return in this
        // run never reaches free.
        if (reinterpret_cast<uintptr_t>(b.address) != address || b.run != g_asm.run_id) continue;
        free(b.address);
        // The block is freed before the erase, since b refers to the vector's element and is no
        // longer valid afterwards.
        g_blocks.blocks.erase(g_blocks.blocks.begin() + static_cast<std::ptrdiff_t>(i));
        return 1;
    }
    g_asm.failed = true;
    ConsolePrintf("free: Invalid argument '%li'\r\n", static_cast<long>(to_int64(regs[REG_AX])));
    return 0;
}

int builtin_memset(double* regs) {
    int64_t at = offset_of(regs[REG_AX]);
    int64_t fill = to_int64(regs[REG_BX]);
    if (at < 0 || fill <= 0 || !address_in_tape(at)) {
        // A bad offset marks the run as failed. A fill value of zero or less stops the program
        // too, but without that mark.
        if (!address_in_tape(at)) g_asm.failed = true;
        ConsolePrintf("malloc: Invalid argument '%li'\r\n", static_cast<long>(to_int64(regs[REG_AX])));
        regs[REG_AX] = 0;
        return 0;
    }
    int64_t count = to_int64(regs[REG_CX]);
    if (count < 0) count = 0;
    // The count is cut at the tape's end: 50 bytes at offset 90 of a 100-byte tape become 10.
    if (count > g_asm.tape_size - at) count = g_asm.tape_size - at;
    // The fill value is reduced to its low byte, so 321 fills with 65.
    memset(g_asm.tape + at, static_cast<unsigned char>(fill), static_cast<size_t>(count));
    regs[REG_AX] = address_value(g_asm.tape + at);
    return 1;
}

int builtin_dll_open(asm_instruction* ins, int32_t eip, double* regs) {
    int64_t at = offset_of(regs[REG_AX]);
    if (at < 0) {
        ConsolePrintf("dll_open: DLL name should be in AX (%li) found\n", static_cast<long>(at));
        return 0;
    }
    const char* name = text_at(at, "dll_open", ins, eip);
    if (!name) return 0;
    dll_module m = dll_load(name);
    if (!m) {
        regs[REG_AX] = 0;
        ConsolePrintf("dll_open: Failed to open %s\n", name);
        return 0;
    }
    regs[REG_AX] = address_value(m);
    return 1;
}

int builtin_dll_close(double* regs) {
    uint64_t value = static_cast<uint64_t>(to_int64(regs[REG_AX]));
    // Cleared before the handle is checked, so ax no longer holds it whatever the outcome.
    regs[REG_AX] = 0;
    dll_module m = value ? dll_module_from_value(value) : nullptr;
    if (!m) {
        // A zero handle is reported without failing the run; a nonzero one that is not a known
        // module also marks it as failed.
        if (value) g_asm.failed = true;
        ConsolePrintf("dll_close: Invalid handle\n");
        return 0;
    }
    dll_free(m);
    return 1;
}

int builtin_dll_run(asm_instruction* ins, int32_t eip, double* regs, bool real) {
    uint64_t value = static_cast<uint64_t>(to_int64(regs[REG_AX]));
    if (value == 0) {
        ConsolePrintf("dll_run: NULL handle in AX\n");
        return 0;
    }
    VARIANT args[kMaxDllArgs];
    for (VARIANT& v : args) VariantInit(&v);
    const char* function = text_at(offset_of(regs[REG_BX]), "dll_run", ins, eip);
    if (!function) return 0;
    if (!*function) {
        ConsolePrintf("dll_run: Empty function name in BX\n");
        return 0;
    }
    // cx gives the number of arguments, of which at most 20 are taken; any others stay on the
    // stack. The first one popped becomes the function's first argument, so a program pushes them
    // in reverse.
    int64_t count = to_int64(regs[REG_CX]);
    int taken = 0;
    for (; taken < count && taken < kMaxDllArgs; ++taken) {
        if (g_asm.stack_count <= 0) {
            ConsolePrintf("dll_run: Argument stack empty. Insufficient args passed\n");
            return 0;
        }
        const char* text = text_at(pop_offset(), "dll_run", ins, eip);
        if (!text) return 0;
        VARIANT& v = args[taken];
        // The argument's type is chosen from its text: only digits and signs, as in "42", makes a
        // 64-bit integer, text that is_float_text accepts makes a double, and the rest is passed
        // as a string. An empty text also passes this first test.
        if (strspn(text, "0123456789+-") == strlen(text)) {
            v.vt = VT_I8;
            v.llVal = atoi64(text);
        } else if (is_float_text(text)) {
            v.vt = VT_R8;
            v.dblVal = atof_text(text);
        } else {
            v.vt = VT_BSTR;
            // Points straight into the tape, so the VARIANT does not own the text and must not
            // free it.
            v.bstrVal = const_cast<char*>(text);
        }
    }
    std::string name = function;
    dll_module m = dll_module_from_value(value);
    // Stays in place when the handle is not a known module, so the report below covers that case
    // as well.
    int32_t error = DLL_CALL_BAD_HANDLE;
    double result = 0;
    if (m) {
        if (real)
            result = CallDLLCDeclDouble(m, name.c_str(), &error, taken, args);
        else
            result = static_cast<double>(CallDLLCDecl(m, name.c_str(), &error, taken, args));
    } else {
        g_asm.failed = true;
    }
    if (error != DLL_CALL_OK) {
        ConsolePrintf("dll_run: Function %s: Error: '%s'. Code %li\n", name.c_str(), dll_error_text(error),
                      static_cast<long>(error));
        return 0;
    }
    regs[REG_AX] = result;
    regs[REG_BX] = 0;
    term_flush_all();
    fflush(stdout);
    return 1;
}

int builtin_unlink(asm_instruction* ins, int32_t eip, double* regs) {
    const char* path = text_at(pop_offset(), "unlink", ins, eip);
    if (!path) return 0;
    if (!*path) return 0;
    // A file that cannot be removed gives 1 in ax and does not stop the program; an empty path
    // does.
    regs[REG_AX] = unlink(path) == 0 ? 0 : 1;
    return 1;
}

// Negative addresses count as 0, before the caller subtracts the program's origin.
int32_t call_org_target(const char* text) {
    int32_t n = atol32(text);
    return n < 0 ? 0 : n;
}

// ---- INT 21h ----------------------------------------------------------------------------------------

int int_open(asm_instruction* ins, int32_t eip, double* regs) {
    const char* path = text_at(offset_of(regs[REG_BX]), "int 21, 0xf", ins, eip);
    if (!path) return 0;
    const char* mode = text_at(offset_of(regs[REG_CX]), "int 21, 0xf", ins, eip);
    if (!mode) return 0;
    // An empty path or mode opens nothing and lets the program continue with ax unchanged.
    if (!*path || !*mode) return 1;
    FILE* f = fopen(path, mode);
    if (!f) {
        g_asm.failed = true;
        ConsolePrintf("int 21, 0xf: Failed to open file '%s', mode:%s\r\n", path, mode);
        return 0;
    }
    // Listed so that find_stream can turn the descriptor back into its stream, and so that
    // asm_builtins_end_run closes it if the program does not.
    g_asm.files.push_back(f);
    regs[REG_AX] = fileno(f);
    return 1;
}

int int_close(double* regs) {
    FILE* f = find_stream(regs[REG_BX]);
    if (!f) return invalid_stream(regs[REG_BX]);
    for (size_t i = 0; i < g_asm.files.size(); ++i)
        if (g_asm.files[i] == f) {
            // Taken off the list before fclose, otherwise the end of the run would close the same
            // stream a second time.
            g_asm.files.erase(g_asm.files.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    regs[REG_AX] = fclose(f) == 0 ? 0.0 : 1.0;
    return 1;
}

int int_read(double* regs) {
    FILE* f = find_stream(regs[REG_BX]);
    int64_t at = offset_of(regs[REG_CX]);
    int64_t count = to_int64(regs[REG_DX]);
    if (!f || count <= 0 || !address_in_tape(at)) {
        // Only an offset outside the tape marks the run as failed. A bad handle or count stops the
        // program without it.
        if (!address_in_tape(at)) g_asm.failed = true;
        ConsolePrintf("int 21, 0x14: Invalid argument\r\n");
        return 0;
    }
    if (count > g_asm.tape_size - at) count = g_asm.tape_size - at;
    // ax gets the number of bytes read, 0 at the end of the file. No NUL is added, so the program
    // must end the text itself.
    regs[REG_AX] = static_cast<double>(fread(g_asm.tape + at, 1, static_cast<size_t>(count), f));
    return 1;
}

int int_write(asm_instruction* ins, int32_t eip, double* regs) {
    FILE* f = find_stream(regs[REG_BX]);
    if (!f) return invalid_stream(regs[REG_BX]);
    const char* text = text_at(offset_of(regs[REG_CX]), "int 21, 0x15", ins, eip);
    if (!text) return 0;
    size_t n = strlen(text);
    int64_t max = to_int64(regs[REG_DX]);
    // A positive dx limits the length; zero or less writes the whole text. Writing stops at the
    // first NUL in any case, since the length comes from strlen.
    if (max > 0 && static_cast<uint64_t>(max) < n) n = static_cast<size_t>(max);
    regs[REG_AX] = static_cast<double>(fwrite(text, 1, n, f));
    return 1;
}

int int_clock_text(double* regs, const char* pattern, const char* error) {
    int64_t at = offset_of(regs[REG_BX]);
    // Requires the 20 bytes given to strftime and one more to lie on the tape: with 100 bytes,
    // offset 79 passes and 80 does not.
    if (at < 0 || at + 20 >= g_asm.tape_size) {
        g_asm.failed = true;
        ConsolePrintf("%s", error);
        return 0;
    }
    struct tm local;
    clock_zone_refresh();
    // If the local time cannot be worked out, the buffer keeps its old content and ax still
    // receives its offset.
    if (clock_local_fields(clock_unix_seconds(), &local))
        strftime(tape_chars(at), 20, pattern, &local);
    regs[REG_AX] = static_cast<double>(at);
    return 1;
}

}  // namespace

// Sets eip itself in every case. A jump to a numeric address replaces it, and the built-ins run
// with it already on the next instruction. Returning 1 lets the program go on and 0 stops it.
int asm_call_builtin(asm_instruction* ins, int32_t* eip, double* regs) {
    const char* x = ins->operand(0);
    if (!x) x = "";
    // The numbers 2, 3, 8 and 9 name output services, so they cannot be used as call addresses.
    // The comparison is on the text, not the value.
    if (ins->op_numeric[0] && strcmp(x, "2") && strcmp(x, "3") && strcmp(x, "8") && strcmp(x, "9")) {
        int64_t n = call_org_target(x);
        // Addresses count from the program's origin: with an origin of 100, CALL 105 goes to
        // instruction 5.
        int64_t target = n - g_asm.org;
        if (target < 0 || target >= static_cast<int64_t>(g_asm.code.size())) {
            report_invalid_call_address(n, *eip, g_asm.org);
            ++*eip;
            return 0;
        }
        *eip = static_cast<int32_t>(target);
        return 1;
    }
    ++*eip;
    // Reports from the built-ins carry this advanced position, not that of the CALL.
    int32_t e = *eip;
    if (strcmp(x, "2") == 0) {
        ConsolePrintf("%c", static_cast<int>(static_cast<unsigned char>(to_int64(regs[REG_AX]))));
        return 1;
    }
    if (strcmp(x, "3") == 0) {
        uint16_t colour = static_cast<uint16_t>(to_int64(regs[REG_AX]));
        // Larger values become 15. The cast to 16 bits comes first, so -1 turns into 65535 and
        // also ends up as 15.
        SetTextAttribute(colour > 15 ? 15 : colour);
        return 1;
    }
    if (strcmp(x, "8") == 0) {
        ConsolePrintf("%s", number_text(regs[REG_AX]).c_str());
        return 1;
    }
    if (strcmp(x, "9") == 0) {
        const char* text = text_at(offset_of(regs[REG_AX]), "call 9", ins, e);
        if (!text) return 0;
        // ax still holds the text's address or offset afterwards, unlike printf, which replaces it
        // with the length.
        SafeWriteFile(text);  // whole: a formatted print is cut at its buffer
        return 1;
    }
    if (strcmp(x, "eval") == 0) return builtin_eval(ins, e, regs);
    if (strcmp(x, "dtoa") == 0) return builtin_format(ins, e, regs, true);
    if (strcmp(x, "itoa") == 0) return builtin_format(ins, e, regs, false);
    if (strcmp(x, "printf") == 0) {
        const char* text = text_at(pop_offset(), "printf", ins, e);
        if (!text) return 0;
        SafeWriteFile(text);  // whole: a formatted print is cut at its buffer
        regs[REG_AX] = static_cast<double>(strlen(text));
        return 1;
    }
    if (strcmp(x, "flush") == 0) {
        term_flush_all();
        fflush(stdout);
        fflush(stderr);
        return 1;
    }
    if (strcmp(x, "strcpy") == 0) return builtin_strcpy(ins, e, regs);
    if (strcmp(x, "strlen") == 0) {
        const char* text = text_at(pop_offset(), "strlen", ins, e);
        if (!text) return 0;
        regs[REG_AX] = static_cast<double>(strlen(text));
        return 1;
    }
    if (strcmp(x, "strcmp") == 0 || strcmp(x, "strcmpi") == 0) {
        const char* a = text_at(pop_offset(), x, ins, e);
        if (!a) return 0;
        const char* b = text_at(pop_offset(), x, ins, e);
        if (!b) return 0;
        // Index 6 is the terminating NUL in "strcmp" and the 'i' in "strcmpi".
        if (x[6] == 'i') {
            // Only the sign and zero have a meaning here, while strcmp below is brought down to
            // -1, 0 or 1.
            regs[REG_AX] = strcasecmp(a, b);
        } else {
            int c = strcmp(a, b);
            regs[REG_AX] = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        return 1;
    }
    if (strcmp(x, "strchr") == 0) return builtin_search(ins, e, regs, false);
    if (strcmp(x, "strstr") == 0) return builtin_search(ins, e, regs, true);
    if (strcmp(x, "gotoxy") == 0) return builtin_gotoxy(ins, e);
    if (strcmp(x, "setvar") == 0) return builtin_setvar(ins, e, regs);
    if (strcmp(x, "getvar") == 0) return builtin_getvar(ins, e, regs);
    if (strcmp(x, "malloc") == 0) return builtin_malloc(regs);
    if (strcmp(x, "free") == 0) return builtin_free(regs);
    if (strcmp(x, "memset") == 0) return builtin_memset(regs);
    if (strcmp(x, "dll_open") == 0) return builtin_dll_open(ins, e, regs);
    if (strcmp(x, "dll_close") == 0) return builtin_dll_close(regs);
    if (strcmp(x, "dll_run") == 0) return builtin_dll_run(ins, e, regs, false);
    if (strcmp(x, "dll_run_double") == 0) return builtin_dll_run(ins, e, regs, true);
    if (strcmp(x, "unlink") == 0) return builtin_unlink(ins, e, regs);
    // Names are compared exactly, so "Printf" ends up here and stops the program.
    ConsolePrintf("Invalid operand CALL %s\r\n", x);
    return 0;
}

int asm_interrupt(asm_instruction* ins, int32_t* eip, double* regs) {
    ++*eip;
    int32_t e = *eip;
    int32_t n = atol32(ins->operand(0) ? ins->operand(0) : "");
    // 33 is 21h in decimal, the one interrupt handled.
    if (n != 33) {
        ConsolePrintf("Unknown interrupt %li (0x%x) at line %li\n", static_cast<long>(n), static_cast<unsigned>(n),
                      static_cast<long>(ins->line));
        return 0;
    }
    // ax selects the function, so arguments start at bx, where the matching CALL services take
    // theirs from ax.
    int64_t function = to_int64(regs[REG_AX]);
    switch (function) {
    // Ends the program without marking it as failed, and ax, being 0, points the command's answer
    // at the start of the tape.
    case 0: return 0;
    case 2: ConsolePrintf("%c", static_cast<int>(static_cast<unsigned char>(to_int64(regs[REG_BX])))); return 1;
    case 3: {
        uint16_t colour = static_cast<uint16_t>(to_int64(regs[REG_BX]));
        SetTextAttribute(colour > 15 ? 15 : colour);
        return 1;
    }
    case 9: {
        const char* text = text_at(offset_of(regs[REG_BX]), "int 21, 0x9", ins, e);
        if (!text) return 0;
        SafeWriteFile(text);  // whole: a formatted print is cut at its buffer
        return 1;
    }
    case 0x0F: return int_open(ins, e, regs);
    case 0x10: return int_close(regs);
    case 0x14: return int_read(regs);
    case 0x15: return int_write(ins, e, regs);
    case 0x2A: return int_clock_text(regs, "%Y-%m-%d", "int 21, 0x2a: Invalid target memory address in BX\r\n");
    case 0x2B: return int_clock_text(regs, "%H:%M:%S", "int 21, 0x2b: Invalid target memory address in BX\r\n");
    case 0x2C: regs[REG_AX] = static_cast<double>(clock_unix_seconds()); return 1;
    case 0x30: regs[REG_AX] = static_cast<double>(clock_system_ms()); return 1;
    // The factor is 1 / 2147483647, so a drawn 0 gives 0 and a drawn 2147483647 gives about 1.
    case 0x31: regs[REG_AX] = MTRnd(0, 2147483647) * 4.656612875245797e-10; return 1;
    default:
        ConsolePrintf("int 21h function %li: Not implemented\r\n", static_cast<long>(function));
        return 0;
    }
}

// Called by release_run at the end of a run. The list is emptied after closing, so the next run
// starts with no streams and none is closed twice. Blocks from malloc are left alone.
void asm_builtins_end_run() {
    for (FILE* f : g_asm.files) fclose(f);
    g_asm.files.clear();
}
