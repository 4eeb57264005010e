// The machine's shared pieces: operand tests, tape helpers, the value stack and the reports.
#include "plugins/asm/machine.h"

#include <strings.h>

#include <cinttypes>
#include <cmath>
#include <cstring>

#include "lib/console.h"
#include "lib/numbers.h"

// Holds the single machine state and the helpers that work on it. Operand tests turn instruction
// text into register numbers, label indexes or tape offsets, and a negative or zero answer tells
// the caller that the text did not qualify. The tape helpers check an offset against tape_size
// before they touch memory, so a write that would not fit leaves the tape unchanged. The value
// stack keeps 64-bit slots and does not record what kind of value was pushed. The reports print a
// message and return 0, which a handler passes on to stop the run; some of them also set
// g_asm.failed.
asm_machine g_asm;

// Positions are counted from 1 so that 0 can mean "no register" and callers can test the result as
// a condition. The order of names must match REG_AX to REG_EDP, since the result indexes regs
// directly.
int register_index(const char* text) {
    if (!text) return 0;
    static const char* const names[] = {"ax", "bx", "cx", "dx", "edp"};
    for (int i = 0; i < 5; ++i)
        if (strcasecmp(text, names[i]) == 0) return i + 1;
    return 0;
}

// This tests characters, not syntax: "1.2.3" and "+-" pass, while "1e5" fails because of the "e".
int is_number_chars(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if (!strchr("0123456789.+-", *p)) return 0;
    return 1;
}

// The map is keyed by the exact name, so case matters here, unlike for registers and opcodes. The
// result indexes g_asm.labels, so the map and that vector must stay in step.
int get_label(const char* name) {
    if (!name) return -1;
    auto it = g_asm.label_index.find(name);
    return it == g_asm.label_index.end() ? -1 : static_cast<int>(it->second);
}

int64_t to_int64(double value) { return fix_int64(value); }

// Going through unsigned types drops the high half: 4294967297 becomes 1, and 2147483648 becomes
// -2147483648.
int32_t low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

int address_in_tape(int64_t offset) { return g_asm.tape && offset >= 0 && offset < g_asm.tape_size; }

// The search is limited to the bytes left on the tape, so a text with no NUL before the end gives
// -1 instead of a read past it. Callers test this before handing tape memory to functions that
// expect a C string.
int64_t tape_text_length(int64_t offset) {
    if (!address_in_tape(offset)) return -1;
    const void* end = memchr(g_asm.tape + offset, 0, static_cast<size_t>(g_asm.tape_size - offset));
    return end ? static_cast<const unsigned char*>(end) - (g_asm.tape + offset) : -1;
}

std::string format_real(const char* format, double value) {
    char buf[512];
    int n = format_double(buf, sizeof buf, format, value);
    if (n < 0) return "";
    // The count leaves out the NUL, so a result of exactly 512 characters does not fit either and
    // is formatted again into a string of the needed size.
    if (static_cast<size_t>(n) >= sizeof buf) {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        format_double(big.data(), big.size(), format, value);
        big.resize(static_cast<size_t>(n));
        return big;
    }
    return buf;
}

std::string number_text(double value) {
    // Infinity equals its own truncation, so without the finite test it would be printed as an
    // integer. 3.0 gives "3" and 2.5 gives "2.500000".
    if (std::isfinite(value) && value == std::trunc(value)) {
        char buf[32];
        snprintf(buf, sizeof buf, "%" PRId64, to_int64(value));
        return buf;
    }
    return format_real("%f", value);
}

void write_number_text(int64_t offset, double value) {
    std::string text = number_text(value);
    if (!address_in_tape(offset)) return;
    // The extra 1 is the NUL. With 2 bytes left on the tape "7" is written, but "12" is dropped
    // without a report.
    if (static_cast<int64_t>(text.size()) + 1 > g_asm.tape_size - offset) return;
    memcpy(g_asm.tape + offset, text.c_str(), text.size() + 1);
}

int write_text_at(int64_t offset, const char* text) {
    if (!text || !g_asm.tape || offset < 0) return 0;
    int64_t n = static_cast<int64_t>(strlen(text));
    // The NUL lands at offset + n, so that position must itself be on the tape.
    if (offset + n >= g_asm.tape_size) return 0;
    // The text may itself lie on the tape.
    memmove(g_asm.tape + offset, text, static_cast<size_t>(n) + 1);
    return 1;
}

void set_label_value(const char* name, int64_t value) {
    int i = get_label(name);
    if (i >= 0) g_asm.labels[static_cast<size_t>(i)].value = value;
}

// A push onto a full stack is dropped without a report.
void stack_push(int64_t value) {
    if (g_asm.stack_count < ASM_STACK_SIZE) g_asm.stack[g_asm.stack_count++] = value;
}

bool stack_pop(int64_t* value) {
    if (g_asm.stack_count <= 0) {
        *value = 0;
        return false;
    }
    *value = g_asm.stack[--g_asm.stack_count];
    return true;
}

// ---- Reports ----------------------------------------------------------------------------------------

namespace {
const char* text_or_null(const char* text) { return text ? text : "(null)"; }
long line_of(const asm_instruction* ins) { return ins ? static_cast<long>(ins->line) : 0; }
const char* opcode_of(const asm_instruction* ins) { return ins ? ins->opcode.c_str() : "(null)"; }
}  // namespace

// Stops the run but leaves g_asm.failed as it was, unlike the address and overflow reports.
int report_division_by_zero(const asm_instruction* ins, int32_t eip) {
    ConsolePrintf("Division by zero in '%s' at line: %li, '%li'\r\n", opcode_of(ins), line_of(ins),
                  static_cast<long>(eip));
    return 0;
}

int report_invalid_operand(const asm_instruction* ins, const char* operand, int32_t eip) {
    ConsolePrintf("Invalid operand '%s %s' at line: %li, eip:%li\r\n", opcode_of(ins), text_or_null(operand),
                  line_of(ins), static_cast<long>(eip));
    ConsolePrintf("If %s was a variable, check it has been declared\r\n", text_or_null(operand));
    return 0;
}

int report_invalid_operands(const asm_instruction* ins, int32_t eip) {
    const char* a = ins ? ins->operand(0) : nullptr;
    const char* b = ins ? ins->operand(1) : nullptr;
    ConsolePrintf("Invalid operand '%s %s, %s' at line: %li, eip:%li\r\n", opcode_of(ins), text_or_null(a),
                  text_or_null(b), line_of(ins), static_cast<long>(eip));
    ConsolePrintf("If %s was a variable, check it has been declared\r\n", text_or_null(b));
    return 0;
}

int report_invalid_label(const asm_instruction* ins, int32_t eip) {
    ConsolePrintf("Invalid label in: '%s %s, %s at line: %li, eip:%i\r\n", opcode_of(ins),
                  text_or_null(ins ? ins->operand(0) : nullptr), text_or_null(ins ? ins->operand(1) : nullptr),
                  line_of(ins), static_cast<int>(eip));
    return 0;
}

int report_tape_overflow(const asm_instruction* ins, int32_t eip) {
    g_asm.failed = true;
    ConsolePrintf("Tape overflow at line: %li, eip:%li\r\n", line_of(ins), static_cast<long>(eip));
    return 0;
}

int report_invalid_address(int64_t address, const asm_instruction* ins, int32_t eip) {
    g_asm.failed = true;
    ConsolePrintf("Invalid address reference %" PRId64 " at '%s %s, %s' at line:%li eip:%li\r\n", address,
                  opcode_of(ins), text_or_null(ins ? ins->operand(0) : nullptr),
                  text_or_null(ins ? ins->operand(1) : nullptr), line_of(ins), static_cast<long>(eip));
    ConsolePrintf("If you are trying to assign an integer to a storage location, do so via a register\r\n");
    return 0;
}

int report_invalid_call_address(int64_t address, int32_t eip, int32_t org) {
    g_asm.failed = true;
    ConsolePrintf("Invalid CALL address %" PRId64 " at eip:%li (org=%li)\r\n", address, static_cast<long>(eip),
                  static_cast<long>(org));
    return 0;
}

int report_dereference_not_allowed(const char* operand, const asm_instruction* ins, int32_t eip) {
    ConsolePrintf("Dereference not allowed for %s in op %s at line %li, eip:%li\r\n", text_or_null(operand),
                  opcode_of(ins), line_of(ins), static_cast<long>(eip));
    return 0;
}

// Does not set g_asm.failed itself: RET sets it before calling, while POP leaves it alone.
int report_stack_empty(int32_t eip) {
    ConsolePrintf("Error: <stack empty> at eip:%li\r\n", static_cast<long>(eip));
    return 0;
}

int report_bad_tape_offset(const char* what, int64_t offset, const asm_instruction* ins, int32_t eip) {
    g_asm.failed = true;
    ConsolePrintf("%s: Invalid tape address %" PRId64 " at line: %li, eip:%li\r\n", what, offset, line_of(ins),
                  static_cast<long>(eip));
    return 0;
}
