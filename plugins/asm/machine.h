// The Quarzel machine inside the asm plug-in: its state (one per loaded plug-in), the
// instruction and label records the preprocessor builds, the operand tests and the error reports
// shared by the preprocessor (preprocess.cpp), the instruction set (opcodes.cpp) and the built-in
// calls and interrupts (builtins.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugins/framework/framework.h"

struct asm_instruction;
// Every opcode handler: 1 to go on (eip set to the next instruction), 0 to stop the run.
typedef int (*asm_handler)(asm_instruction* ins, int32_t* eip, double* regs);

struct asm_instruction {
    int32_t token_count = 0;
    std::string opcode;  // lower case; ":" and the name for a label
    std::string op[2];
    bool has_op[2] = {false, false};
    int16_t op_numeric[2] = {0, 0};  // every character one of "0123456789.+-"; a resolved jump: 1
    int16_t op_register[2] = {0, 0};
    int16_t op2_float = 0;
    int64_t jump_target = 0;
    asm_handler handler = nullptr;
    int32_t line = 0;

    // The operand text, or NULL when the instruction has none.
    const char* operand(int i) const { return has_op[i] ? op[i].c_str() : nullptr; }
};

struct asm_label {
    std::string name;  // exact case
    int64_t value;     // its instruction's index, or what MOV stored (a tape address)
};

// Register indexes.
enum { REG_ERR = 0, REG_AX = 1, REG_BX = 2, REG_CX = 3, REG_DX = 4, REG_EDP = 5, REG_COUNT = 7 };

constexpr int32_t ASM_DEFAULT_TAPE = 64000;
constexpr int32_t ASM_DEFAULT_ORG = 256;
constexpr int32_t ASM_STACK_SIZE = 32767;

struct asm_machine {
    // Kept from run to run while the plug-in is loaded.
    int32_t tape_size = ASM_DEFAULT_TAPE;
    int32_t org = ASM_DEFAULT_ORG;
    int32_t flag_s = 0, flag_z = 0, flag_p = 0, flag_c = 0;
    int64_t stack[ASM_STACK_SIZE] = {};
    int32_t stack_count = 0;
    double regs[REG_COUNT] = {};

    // One run's.
    unsigned char* tape = nullptr;
    std::vector<asm_instruction> code;
    std::vector<asm_label> labels;
    std::unordered_map<std::string, size_t> label_index;
    std::vector<FILE*> files;  // streams INT 21h opened, closed at the end of the run
    moxelInterp* interp = nullptr;
    bool debug = false;
    bool running = false;
    // Set by the reports of a run stopped at a bad address or a failed open: asm then fails.
    bool failed = false;
    uint32_t run_id = 0;
};

extern asm_machine g_asm;

// ---- Operand tests ------------------------------------------------------------------------------
int register_index(const char* text);   // 1..5 for ax bx cx dx edp (any case), else 0
int is_number_chars(const char* text);  // every character one of "0123456789.+-" ("" counts)
int opcode_index(const char* token);    // 0 label, 1..42 ADD..XOR, -1 unknown
int opcode_token_count(const char* token);
asm_handler opcode_handler(int index);
int get_label(const char* name);        // index in the label table, -1 when absent
// Cut toward zero to 64 bits (NaN 0, saturating), and its low 32 bits where an offset is needed.
int64_t to_int64(double value);
int32_t low32(int64_t value);
inline int32_t offset_of(double value) { return low32(to_int64(value)); }
int address_in_tape(int64_t offset);
// The length of the text at offset when it ends (with its NUL) inside the tape, else -1.
int64_t tape_text_length(int64_t offset);
// Writes the value as text ("%I64i" when whole, else "%f") with its NUL when it fits.
void write_number_text(int64_t offset, double value);
// Copies text and its NUL to the tape when offset >= 0 and offset + length < tape size; else 0.
int write_text_at(int64_t offset, const char* text);
void set_label_value(const char* name, int64_t value);

// The formatter of doubles for one "%f"-like conversion.
std::string format_real(const char* format, double value);
// "%I64i" of the truncated value when the value is whole, else "%f".
std::string number_text(double value);

// ---- Value stack --------------------------------------------------------------------------------
void stack_push(int64_t value);  // a full stack stays as it is
bool stack_pop(int64_t* value);  // false (value 0) when empty

// ---- Reports (standard output, no colour; each returns 0, the handler's "stop") ---------------
int report_division_by_zero(const asm_instruction* ins, int32_t eip);
int report_invalid_operand(const asm_instruction* ins, const char* operand, int32_t eip);
int report_invalid_operands(const asm_instruction* ins, int32_t eip);
int report_invalid_label(const asm_instruction* ins, int32_t eip);
int report_tape_overflow(const asm_instruction* ins, int32_t eip);
int report_invalid_address(int64_t address, const asm_instruction* ins, int32_t eip);
int report_invalid_call_address(int64_t address, int32_t eip, int32_t org);
int report_dereference_not_allowed(const char* operand, const asm_instruction* ins, int32_t eip);
int report_stack_empty(int32_t eip);
// A built-in's tape offset or text outside the tape.
int report_bad_tape_offset(const char* what, int64_t offset, const asm_instruction* ins, int32_t eip);

// ---- The stages of a run --------------------------------------------------------------------------
// Comments out, lines, origin, tokens, instructions, labels and jumps into g_asm. 0 done; 1 after
// printing why (word is the command word for the DB message).
int asm_preprocess(const char* word, const char* script);
// Runs the instructions from the first.
void asm_execute();
// The CALL of a name or number that is no label, and INT.
int asm_call_builtin(asm_instruction* ins, int32_t* eip, double* regs);
int asm_interrupt(asm_instruction* ins, int32_t* eip, double* regs);
// Closes the run's streams and forgets its blocks.
void asm_builtins_end_run();
