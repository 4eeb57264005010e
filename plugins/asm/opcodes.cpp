// The 43 opcodes: what each computes, which flags it sets, how it moves eip and how it fails.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "plugins/asm/machine.h"

namespace {

// ---- Flags ----------------------------------------------------------------------------------------

void set_parity(double x) { g_asm.flag_p = x != 0 && std::fmod(x, 2.0) == 0 ? 1 : 0; }

// Sign and zero as the caller reads x; the parity is that of x itself (none for zero).
void set_flags(bool negative, bool zero, double x) {
    // The conditional jumps read these flags later, so an instruction placed between a compare and
    // its jump must not set them. flag_c is not touched here.
    g_asm.flag_s = negative ? 1 : 0;
    if (zero) {
        g_asm.flag_z = 1;
        g_asm.flag_p = 0;
    } else {
        g_asm.flag_z = 0;
        // Only even whole values get parity 1: 4 and -4 do, 3 and 2.5 do not.
        set_parity(x);
    }
}

void set_int_flags(double x) {
    // Sign and zero come from the truncated value but parity from x, so 0.5 counts as zero with
    // parity 0.
    int64_t v = to_int64(x);
    set_flags(v < 0, v == 0, x);
}

// A difference in (-1, 0] counts as zero and one in (0, 1) as positive.
void set_float_flags(double x) {
    // -1.5 rounds up to -1 and is negative, -0.5 rounds up to zero, and 0.25 rounds up to 1 and is
    // positive.
    double c = std::ceil(x);
    set_flags(c < 0, c == 0, x);
}

// ---- Operands -------------------------------------------------------------------------------------

int64_t wrap_add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
// Subtracting as unsigned makes an overflow wrap around, where signed overflow would be undefined
// behaviour.
int64_t wrap_sub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }

// The index is not checked, so callers must first have a result of 0 or more from label_of or
// get_label.
int64_t label_value(int index) { return g_asm.labels[static_cast<size_t>(index)].value; }
int label_of(const asm_instruction* ins, int i) { return ins->has_op[i] ? get_label(ins->op[i].c_str()) : -1; }

enum class form { reg, number, label, bad };

// The source operand of the arithmetic, logic and compare instructions.
form source_form(const asm_instruction* ins) {
    // The order settles clashes: a label that shares a register's name cannot be reached as a
    // source, because the register is taken first.
    if (ins->op_register[1]) return form::reg;
    if (ins->op_numeric[1]) return form::number;
    if (label_of(ins, 1) >= 0) return form::label;
    return form::bad;
}

// Called once source_form has found nothing usable. These instructions take no memory operand, so
// a bracketed source gets its own message. With single_report the message names the first operand
// instead of both.
int bad_source(const asm_instruction* ins, int32_t eip, bool single_report = false) {
    const char* s = ins->operand(1);
    if (s && s[0] == '[') return report_dereference_not_allowed(s, ins, eip);
    if (single_report) return report_invalid_operand(ins, ins->operand(0), eip);
    return report_invalid_operands(ins, eip);
}

// The destination register, or 0 after its report.
int destination(const asm_instruction* ins, int32_t eip, bool plural_report = false) {
    // 0 can signal failure because slot 0, REG_ERR, is not a register a program can name.
    if (ins->op_register[0]) return ins->op_register[0];
    if (plural_report)
        report_invalid_operands(ins, eip);
    else
        report_invalid_operand(ins, ins->operand(0), eip);
    return 0;
}

// The source as a double: the register, atof of the number, the label's value.
double source_real(const asm_instruction* ins, form f, const double* regs) {
    // The label is looked up again by name here, so f must come from source_form for the same
    // instruction. Otherwise label_of could return -1 and index the table out of range.
    switch (f) {
    case form::reg: return regs[ins->op_register[1]];
    case form::number: return atof_text(ins->op[1].c_str());
    case form::label: return static_cast<double>(label_value(label_of(ins, 1)));
    default: return 0;
    }
}

// The source as a 64-bit integer: the register truncated, atoi of the number, the label's value.
int64_t source_int(const asm_instruction* ins, form f, const double* regs) {
    // Label values stay 64-bit integers here, while source_real passes them through a double,
    // which is exact only up to 2^53.
    switch (f) {
    case form::reg: return to_int64(regs[ins->op_register[1]]);
    case form::number: return atoi64(ins->op[1].c_str());
    case form::label: return label_value(label_of(ins, 1));
    default: return 0;
    }
}

// A bracket "[...]" whose "]" is at position 3 or later; inner is the text between, trimmed.
enum class bracket { none, too_short, ok };
bracket parse_bracket(const char* text, std::string* inner) {
    if (!text || text[0] != '[') return bracket::none;
    int at = bracket_match(text, '[', ']');
    // The position counts from 1: in "[ax]" the match is 4 and at - 2 leaves the two characters
    // "ax". "[]" gives 2 and is too short.
    if (at < 3) return bracket::too_short;
    std::string s(text + 1, static_cast<size_t>(at - 2));
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t");
    *inner = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    return bracket::ok;
}

int step(int32_t* eip) {
    ++*eip;
    return 1;
}

// The destination register and the source's form of a two-operand instruction; false after the
// report when either is not usable (the flags pick the report's form).
bool two_operands(const asm_instruction* ins, int32_t eip, int* d, form* f, bool plural_report = false,
                  bool single_report = false) {
    *d = destination(ins, eip, plural_report);
    // The destination is tested first, so an instruction with two bad operands prints only the
    // report for the destination.
    if (!*d) return false;
    *f = source_form(ins);
    if (*f != form::bad) return true;
    bad_source(ins, eip, single_report);
    return false;
}

// An integer result: into the destination, the flags set from it, on to the next instruction.
int int_result(double* regs, int d, double value, int32_t* eip) {
    // The register keeps the value as given, fraction included, so callers that want a whole
    // number truncate before calling.
    regs[d] = value;
    set_int_flags(regs[d]);
    return step(eip);
}

// ---- Arithmetic and logic -------------------------------------------------------------------------

int op_label(asm_instruction*, int32_t* eip, double*) { return step(eip); }

int op_add(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    if (!two_operands(ins, *eip, &d, &f)) return 0;
    // A label is added in 64-bit integers after the register is truncated; other sources are added
    // as doubles and the sum is truncated. With ax at 1.5, adding a label worth 1 gives 2, while
    // adding the number 1.5 gives 3.
    int64_t r = f == form::label ? wrap_add(to_int64(regs[d]), source_int(ins, f, regs))
                                 : to_int64(source_real(ins, f, regs) + regs[d]);
    return int_result(regs, d, static_cast<double>(r), eip);
}

int op_sub(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    if (!two_operands(ins, *eip, &d, &f)) return 0;
    double s = source_real(ins, f, regs);
    // A literal is cut to a whole number before the subtraction, a register is not. With ax at 5,
    // subtracting the literal 1.5 gives 4, while subtracting a register holding 1.5 gives 3.5,
    // stored as 3.
    if (f == form::number) s = static_cast<double>(to_int64(s));
    return int_result(regs, d, static_cast<double>(to_int64(regs[d] - s)), eip);
}

int op_mul(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    if (!two_operands(ins, *eip, &d, &f)) return 0;
    // Only the product is truncated, so 2.5 times 4 gives 10 and not 8.
    return int_result(regs, d, static_cast<double>(to_int64(source_real(ins, f, regs) * regs[d])), eip);
}

int op_div(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    if (!two_operands(ins, *eip, &d, &f)) return 0;
    double s = source_real(ins, f, regs);
    // The divisor is tested as a double, so 0.5 is accepted. On a zero divisor the register and
    // the flags keep their old values.
    if (s == 0) return report_division_by_zero(ins, *eip);
    // Truncation is toward zero: 7 / 2 stores 3 and -7 / 2 stores -3.
    return int_result(regs, d, static_cast<double>(to_int64(regs[d] / s)), eip);
}

int op_mod(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    if (!two_operands(ins, *eip, &d, &f)) return 0;
    double s = source_real(ins, f, regs);
    if (s == 0) return report_division_by_zero(ins, *eip);
    // fmod gives the result the sign of the dividend, so -7 mod 3 is -1. Its fraction is then cut:
    // 7.5 mod 2 is 1.5 and stores 1.
    return int_result(regs, d, static_cast<double>(to_int64(std::fmod(regs[d], s))), eip);
}

// FADD, FSUB, FMUL, FDIV, FMOD: doubles throughout.
template <char Op>
int op_float(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    // Op is fixed for each entry in the table. Only FDIV asks for the report that prints both
    // operands when the destination is bad.
    if (!two_operands(ins, *eip, &d, &f, Op == '/')) return 0;
    double s = source_real(ins, f, regs);
    double r;
    switch (Op) {
    case '+': r = regs[d] + s; break;
    case '-': r = regs[d] - s; break;
    case '*': r = regs[d] * s; break;
    case '/':
        if (s == 0) return report_division_by_zero(ins, *eip);
        r = regs[d] / s;
        break;
    default:
        if (s == 0) return report_division_by_zero(ins, *eip);
        r = std::fmod(regs[d], s);
        break;
    }
    // Unlike the integer instructions, the fraction is kept, and the flags follow the rounded-up
    // rule of set_float_flags.
    regs[d] = r;
    set_float_flags(r);
    return step(eip);
}

// AND, OR, XOR, SHL, SHR on the truncated destination.
template <char Op>
int op_bits(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    // XOR swaps the reports: a bad destination prints both operands, and a bad source that is not
    // a bracket prints the first one.
    if (!two_operands(ins, *eip, &d, &f, Op == '^', Op == '^')) return 0;
    int64_t a = to_int64(regs[d]);
    int64_t b = source_int(ins, f, regs);
    int64_t r;
    // Only the low 8 bits of the count matter: 256 shifts by 0, and -1 becomes 255, which is past
    // the width of the value.
    unsigned n = static_cast<unsigned>(static_cast<uint64_t>(b) & 0xFF);
    switch (Op) {
    case '&': r = a & b; break;
    case '|': r = a | b; break;
    case '^': r = a ^ b; break;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so such counts give 0 directly.
    // The shift is done unsigned so that bits can leave through the sign position.
    case '<': r = n >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << n); break;
    // The right shift keeps the sign: -8 by 1 gives -4, and once the count reaches 64 the result
    // settles at -1 for negative values and 0 for others.
    default: r = n >= 64 ? (a < 0 ? -1 : 0) : a >> n; break;
    }
    return int_result(regs, d, static_cast<double>(r), eip);
}

int op_trnc(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    if (!two_operands(ins, *eip, &d, &f)) return 0;
    // The number of places may come from a register, a literal or a label. It is clamped on both
    // sides below, which also keeps the cast to int in range.
    int64_t n = f == form::reg ? to_int64(regs[ins->op_register[1]])
                : f == form::number ? atol32(ins->op[1].c_str())
                                    : source_int(ins, f, regs);
    if (n < 0) n = 0;
    // Past about 330 places no double changes.
    if (n > 400) n = 400;
    // The result may keep a fraction, yet the flags use its truncated value, so a result of 0.25
    // sets the zero flag.
    return int_result(regs, d, Round(regs[d], static_cast<int>(n)), eip);
}

template <int Delta>
int op_incdec(asm_instruction* ins, int32_t* eip, double* regs) {
    int d = destination(ins, *eip);
    if (!d) return 0;
    // The fraction survives: DEC on 0.5 stores -0.5, and since that truncates to 0 the zero flag
    // is set.
    return int_result(regs, d, regs[d] + Delta, eip);
}

int op_not(asm_instruction* ins, int32_t* eip, double* regs) {
    if (ins->op_register[0]) {
        int d = ins->op_register[0];
        // The value is truncated before its bits are inverted, so both 5 and 5.7 become -6.
        regs[d] = static_cast<double>(~to_int64(regs[d]));
        set_int_flags(regs[d]);
        return step(eip);
    }
    int l = label_of(ins, 0);
    if (l >= 0) {
        // With a label operand the inverted value goes to slot 0 of regs and the label itself
        // keeps its value.
        regs[REG_ERR] = static_cast<double>(~label_value(l));
        set_int_flags(regs[REG_ERR]);
        return step(eip);
    }
    const char* o = ins->operand(0);
    if (o && o[0] == '[') return report_dereference_not_allowed(o, ins, *eip);
    return report_invalid_operand(ins, o, *eip);
}

int op_cmp(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    if (!two_operands(ins, *eip, &d, &f)) return 0;
    // Both sides are whole numbers before the subtraction, so a register at 2.9 compares equal to
    // 2. The registers are not changed, only the flags.
    set_int_flags(static_cast<double>(wrap_sub(to_int64(regs[d]), source_int(ins, f, regs))));
    return step(eip);
}

int op_fcmp(asm_instruction* ins, int32_t* eip, double* regs) {
    int d;
    form f;
    if (!two_operands(ins, *eip, &d, &f)) return 0;
    // The difference keeps its fraction: 2.9 against 2 leaves 0.9 and reads as greater, while 2
    // against 2.5 leaves -0.5, which counts as zero.
    set_float_flags(regs[d] - source_real(ins, f, regs));
    return step(eip);
}

// ---- Jumps ----------------------------------------------------------------------------------------

int jump(asm_instruction* ins, int32_t* eip, bool taken) {
    // The operand is not looked at when the jump is not taken, so a bad label is reported only
    // once its jump is followed.
    if (!taken) return step(eip);
    // A resolved jump carries its target in jump_target. Otherwise the label is looked up now, so
    // a value that MOV stored in it decides where the run continues.
    if (ins->op_numeric[0]) {
        *eip = low32(ins->jump_target);
        return 1;
    }
    int l = label_of(ins, 0);
    if (l < 0) return report_invalid_label(ins, *eip);
    *eip = low32(label_value(l));
    return 1;
}

int op_jmp(asm_instruction* ins, int32_t* eip, double*) { return jump(ins, eip, true); }
int op_jz(asm_instruction* ins, int32_t* eip, double*) { return jump(ins, eip, g_asm.flag_z == 1); }
int op_jnz(asm_instruction* ins, int32_t* eip, double*) { return jump(ins, eip, g_asm.flag_z == 0); }
int op_jl(asm_instruction* ins, int32_t* eip, double*) { return jump(ins, eip, g_asm.flag_s == 1); }
// Greater only: neither negative nor zero.
int op_jg(asm_instruction* ins, int32_t* eip, double*) { return jump(ins, eip, g_asm.flag_s == 0 && g_asm.flag_z == 0); }
// JGE and JLE also accept the zero flag, whatever the sign flag says.
int op_jge(asm_instruction* ins, int32_t* eip, double*) { return jump(ins, eip, g_asm.flag_s == 0 || g_asm.flag_z == 1); }
int op_jle(asm_instruction* ins, int32_t* eip, double*) { return jump(ins, eip, g_asm.flag_s == 1 || g_asm.flag_z == 1); }

// ---- Subroutines and the stack ----------------------------------------------------------------------

int op_call(asm_instruction* ins, int32_t* eip, double* regs) {
    // Labels are tried first, so a label hides a built-in of the same name.
    int l = label_of(ins, 0);
    if (l < 0) return asm_call_builtin(ins, eip, regs);
    // Return addresses share the stack with PUSH and FPUSH values. A subroutine must pop what it
    // pushed before RET, or RET jumps to a data value.
    stack_push(static_cast<int64_t>(*eip) + 1);
    *eip = low32(label_value(l));
    return 1;
}

// An empty stack has no return address: the run stops instead of starting the program again.
int op_ret(asm_instruction*, int32_t* eip, double*) {
    int64_t item;
    if (!stack_pop(&item)) {
        g_asm.failed = true;
        return report_stack_empty(*eip);
    }
    *eip = low32(item);
    return 1;
}

// PUSH and FPUSH: the value of a register, number or label ("[label]" reads as the label).
template <bool Real>
int op_push(asm_instruction* ins, int32_t* eip, double* regs) {
    // eip moves on before the operand is examined, so the reports below show the index of the
    // following instruction.
    ++*eip;
    int64_t item;
    // FPUSH stores the bit pattern of the double in the integer slot, which keeps the fraction;
    // PUSH of 1.5 stores 1. The slot has no type mark, so FPUSH of 1.0 followed by POP yields
    // 4607182418800017408. Values must be popped with the matching instruction.
    auto real_bits = [](double d) { return std::bit_cast<int64_t>(d); };
    int l;
    std::string inner;
    if (ins->op_register[0]) {
        double v = regs[ins->op_register[0]];
        item = Real ? real_bits(v) : to_int64(v);
    } else if (ins->op_numeric[0]) {
        item = Real ? real_bits(atof_text(ins->op[0].c_str())) : atoi64(ins->op[0].c_str());
    } else if ((l = label_of(ins, 0)) >= 0) {
        item = Real ? real_bits(static_cast<double>(label_value(l))) : label_value(l);
    } else if (parse_bracket(ins->operand(0), &inner) == bracket::ok) {
        // The brackets make no difference here: the label's own value is pushed, and the tape is
        // not read.
        l = get_label(inner.c_str());
        if (l < 0) return report_invalid_label(ins, *eip);
        item = Real ? real_bits(static_cast<double>(label_value(l))) : label_value(l);
    } else {
        return report_invalid_operand(ins, ins->operand(0), *eip);
    }
    stack_push(item);
    return 1;
}

template <bool Real>
int op_pop(asm_instruction* ins, int32_t* eip, double* regs) {
    ++*eip;
    if (g_asm.stack_count <= 0) return report_stack_empty(*eip);
    // Tested before the pop, so a bad destination leaves the item on the stack.
    if (!ins->op_register[0]) return report_invalid_operands(ins, *eip);
    int64_t item;
    stack_pop(&item);
    regs[ins->op_register[0]] = Real ? std::bit_cast<double>(item) : static_cast<double>(item);
    return 1;
}

// ---- MOV --------------------------------------------------------------------------------------------

enum class inner_form { reg, number, label, bad };
// Sorts the text from inside a bracket. What index means depends on the answer: a register number
// for reg, a position in the label table for label, and nothing useful for number or bad.
inner_form classify_inner(const std::string& inner, int* index) {
    if ((*index = register_index(inner.c_str())) != 0) return inner_form::reg;
    if (is_number_chars(inner.c_str())) return inner_form::number;
    if ((*index = get_label(inner.c_str())) >= 0) return inner_form::label;
    return inner_form::bad;
}

int mov_to_register(asm_instruction* ins, int32_t* eip, double* regs) {
    double& d = regs[ins->op_register[0]];
    const char* s = ins->operand(1);
    int l;
    if (ins->op_register[1]) {
        d = regs[ins->op_register[1]];
    } else if (ins->op_numeric[1]) {
        // op2_float picks the parser, so a literal marked as real keeps its fraction.
        d = ins->op2_float ? atof_text(s) : static_cast<double>(atoi64(s));
    } else if ((l = label_of(ins, 1)) >= 0) {
        d = static_cast<double>(label_value(l));
    } else {
        std::string inner;
        bracket b = parse_bracket(s, &inner);
        if (b == bracket::none) return report_invalid_operand(ins, ins->operand(0), *eip);
        if (b == bracket::too_short) return report_invalid_operands(ins, *eip);
        int i;
        inner_form f = classify_inner(inner, &i);
        switch (f) {
        case inner_form::reg: {
            int64_t a = offset_of(regs[i]);
            if (!address_in_tape(a)) return report_invalid_address(a, ins, *eip);
            // A register address reads one signed byte: 0xFF on the tape loads as -1.
            d = static_cast<int8_t>(g_asm.tape[a]);
            break;
        }
        case inner_form::number:
        case inner_form::label: {
            int64_t a = f == inner_form::number ? atol32(inner.c_str()) : label_value(i);
            // The text must end inside the tape, since atof_text gets a bare pointer and no
            // length.
            if (tape_text_length(a) < 0) return report_invalid_address(a, ins, *eip);
            // A number or label address reads a text and converts it: the characters "12" load as
            // 12, not as the byte value 49.
            d = atof_text(reinterpret_cast<const char*>(g_asm.tape + a));
            break;
        }
        default: return report_invalid_operands(ins, *eip);
        }
    }
    return step(eip);
}

// Here the label acts as a variable. The first three source forms replace its value, which is also
// its tape address and jump target; a bracketed source leaves the value alone and writes to the
// tape where it points.
int mov_to_label(asm_instruction* ins, int32_t* eip, double* regs, int label) {
    asm_label& dest = g_asm.labels[static_cast<size_t>(label)];
    const char* s = ins->operand(1);
    int l;
    if (ins->op_register[1]) {
        dest.value = to_int64(regs[ins->op_register[1]]);
    } else if (ins->op_numeric[1]) {
        dest.value = atoi64(s);
    } else if ((l = label_of(ins, 1)) >= 0) {
        dest.value = label_value(l);
    } else {
        std::string inner;
        bracket b = parse_bracket(s, &inner);
        // A bracket that is too short, such as "[]", changes nothing and the run goes on.
        if (b == bracket::too_short) return step(eip);
        if (b == bracket::none) return report_invalid_operands(ins, *eip);
        int i;
        inner_form f = classify_inner(inner, &i);
        if (f == inner_form::reg) {
            if (!address_in_tape(dest.value)) return report_invalid_address(dest.value, ins, *eip);
            // Only the low byte is stored, so 300 is written as 44.
            g_asm.tape[dest.value] = static_cast<unsigned char>(to_int64(regs[i]));
        } else if (f == inner_form::label) {
            int64_t from = label_value(i);
            int64_t n = tape_text_length(from);
            if (n < 0) return report_invalid_address(from, ins, *eip);
            // dest.value + n is where the NUL goes, so it must lie below tape_size. The move after
            // it allows the two texts to overlap.
            if (dest.value < 0 || dest.value + n >= g_asm.tape_size) return report_invalid_address(dest.value, ins, *eip);
            memmove(g_asm.tape + dest.value, g_asm.tape + from, static_cast<size_t>(n) + 1);
        } else {
            return report_invalid_operands(ins, *eip);
        }
    }
    return step(eip);
}

// "[register]" or "[number]" as destination: one byte at that address.
int mov_to_byte(asm_instruction* ins, int32_t* eip, double* regs, int64_t a) {
    int l;
    if (ins->op_register[1]) {
        g_asm.tape[a] = static_cast<unsigned char>(to_int64(regs[ins->op_register[1]]));
    } else if (ins->op_numeric[1]) {
        g_asm.tape[a] = static_cast<unsigned char>(to_int64(atof_text(ins->op[1].c_str())));
    } else if ((l = label_of(ins, 1)) >= 0) {
        int64_t from = label_value(l);
        if (!address_in_tape(from)) return report_invalid_address(from, ins, *eip);
        // A label source gives the single byte it points at, not its value.
        g_asm.tape[a] = g_asm.tape[from];
    } else {
        return report_invalid_operands(ins, *eip);
    }
    return step(eip);
}

// "[label]" as destination: texts at the label's address.
int mov_to_text(asm_instruction* ins, int32_t* eip, double* regs, int64_t a) {
    const char* s = ins->operand(1);
    int l;
    if (ins->op_register[1]) {
        // The value is written as characters, so 3 is stored as "3" and a NUL. If it does not fit,
        // nothing is written and the run still goes on.
        write_number_text(a, regs[ins->op_register[1]]);
    } else if (ins->op_numeric[1]) {
        write_text_at(a, s);
    } else if ((l = label_of(ins, 1)) >= 0) {
        int64_t from = label_value(l);
        if (tape_text_length(from) < 0) return report_invalid_address(from, ins, *eip);
        write_text_at(a, reinterpret_cast<const char*>(g_asm.tape + from));
    } else {
        std::string inner;
        bracket b = parse_bracket(s, &inner);
        if (b == bracket::ok) {
            int r = register_index(inner.c_str());
            if (!r) return report_invalid_operands(ins, *eip);
            // A bracketed register stores its low byte raw and adds no NUL, unlike the text forms
            // above.
            g_asm.tape[a] = static_cast<unsigned char>(to_int64(regs[r]));
        }
    }
    return step(eip);
}

int op_mov(asm_instruction* ins, int32_t* eip, double* regs) {
    // The form of the destination chooses the kind of store. With ax and the label msg both at 10,
    // MOV [ax], 65 writes the one byte 65 at offset 10, while MOV [msg], 65 writes the characters
    // "65" and a NUL at offsets 10 to 12.
    if (ins->op_register[0]) return mov_to_register(ins, eip, regs);
    int l = label_of(ins, 0);
    if (l >= 0) return mov_to_label(ins, eip, regs, l);
    std::string inner;
    if (parse_bracket(ins->operand(0), &inner) != bracket::ok) return report_invalid_operand(ins, ins->operand(0), *eip);
    int i;
    switch (classify_inner(inner, &i)) {
    case inner_form::reg: {
        int64_t a = offset_of(regs[i]);
        if (!address_in_tape(a)) return report_invalid_address(a, ins, *eip);
        return mov_to_byte(ins, eip, regs, a);
    }
    case inner_form::number: {
        int64_t a = atol32(inner.c_str());
        if (!address_in_tape(a)) {
            // report_invalid_operand does not mark the run as failed, so this address error sets
            // the flag itself.
            g_asm.failed = true;
            return report_invalid_operand(ins, inner.c_str(), *eip);
        }
        return mov_to_byte(ins, eip, regs, a);
    }
    case inner_form::label: {
        int64_t a = label_value(i);
        if (!address_in_tape(a)) return report_invalid_address(a, ins, *eip);
        return mov_to_text(ins, eip, regs, a);
    }
    default: return report_invalid_operands(ins, *eip);
    }
}

// ---- DB ---------------------------------------------------------------------------------------------

int op_db(asm_instruction* ins, int32_t* eip, double* regs) {
    const char* size = ins->operand(0);
    const std::string& text = ins->op[1];
    int64_t count;
    bool repeat = true;
    // "?" takes the length from the text. A register or number gives a length that the text is
    // repeated or cut to fill.
    if (strcmp(size, "?") == 0) {
        count = static_cast<int64_t>(text.size());
        repeat = false;
    } else if (ins->op_register[0]) {
        count = to_int64(regs[ins->op_register[0]]);
    } else if (ins->op_numeric[0]) {
        count = atol32(size);
    } else {
        return report_invalid_operands(ins, *eip);
    }
    int64_t at = offset_of(regs[REG_EDP]);
    int64_t tape = g_asm.tape_size;
    // Comparing count with tape - at leaves room for the NUL and cannot overflow, even for a huge
    // count from a register. count + 5 is reached only once count is known to be below the tape
    // size. A 64000-byte tape allows at most 63994 bytes.
    if (count < 0 || at < 0 || count >= tape - at || count + 5 >= tape) return report_tape_overflow(ins, *eip);
    unsigned char* p = g_asm.tape + at;
    if (!repeat) {
        memcpy(p, text.data(), text.size());
    } else if (text.empty()) {
        memset(p, 0, static_cast<size_t>(count));
    } else {
        // The text repeats until count is reached: "ab" with count 5 gives "ababa".
        for (int64_t i = 0; i < count; ++i) p[i] = static_cast<unsigned char>(text[static_cast<size_t>(i) % text.size()]);
    }
    p[count] = 0;
    // EDP moves past the NUL so that the next DB follows on. With EDP at 256, "abc" fills 256 to
    // 258, the NUL is at 259 and EDP becomes 260.
    regs[REG_EDP] += static_cast<double>(count + 1);
    return step(eip);
}

// ---- The rest ---------------------------------------------------------------------------------------

int op_halt(asm_instruction*, int32_t* eip, double*) {
    // Waits for a key and then continues; END is the instruction that stops the run.
    KeyPrompt("Press a key...", 0, 0);
    return step(eip);
}

int op_end(asm_instruction*, int32_t* eip, double*) {
    ++*eip;
    // Ends the run through the same 0 as the reports, but prints nothing and leaves g_asm.failed
    // unset.
    return 0;
}

int op_dump(asm_instruction*, int32_t* eip, double* regs) {
    SetTextAttribute(13);
    ConsolePrintf("\r\ndump: ax:%s bx:%s\r\n      cx:%s dx:%s\r\n      edp:%li  c:%li p:%li s:%li z:%li eip:%li\r\n",
                  format_real("%.15f", regs[REG_AX]).c_str(), format_real("%.15f", regs[REG_BX]).c_str(),
                  format_real("%.15f", regs[REG_CX]).c_str(), format_real("%.15f", regs[REG_DX]).c_str(),
                  static_cast<long>(to_int64(regs[REG_EDP])), static_cast<long>(g_asm.flag_c),
                  static_cast<long>(g_asm.flag_p), static_cast<long>(g_asm.flag_s), static_cast<long>(g_asm.flag_z),
                  static_cast<long>(*eip));
    ClearConsoleAttributes();
    if (g_asm.stack_count == 0) ConsolePrintf("\t<stack empty>\r\n");
    // Entries are listed from the bottom of the stack, so with more than ten the most recent
    // pushes are not shown. Each is printed as its low 32 bits.
    for (int i = 0; i < g_asm.stack_count && i < 10; ++i)
        ConsolePrintf("\tstack %i:\t'%li'\r\n", i, static_cast<long>(low32(g_asm.stack[i])));

    SetTextAttribute(11);
    int32_t n = g_asm.tape_size < 512 ? g_asm.tape_size : 512;
    ConsolePrintf("\n%li\t", 0L);
    for (int32_t i = 0; i < n; ++i) {
        ConsolePrintf("%2.2X ", g_asm.tape[i]);
        // The character column is printed after each full row of 16 bytes, so a tape of 40 bytes
        // shows its last 8 in hexadecimal only.
        if ((i + 1) % 16 == 0) {
            for (int32_t j = i - 15; j <= i; ++j) {
                unsigned char c = g_asm.tape[j];
                ConsolePrintf("%c", c >= 32 ? c : '.');
            }
            if (i + 1 < n) ConsolePrintf("\n%li\t", static_cast<long>(i + 1));
        }
    }
    ConsolePrintf("\n");

    SetTextAttribute(14);
    ConsolePrintf("Labels/Variables:\r\nAddr/Var    Name                            References\r\n");
    print_repeat('-', 81, 0);
    ConsolePrintf("\r\n");
    for (size_t i = 0; i < g_asm.labels.size() && i < 25; ++i) {
        const asm_label& label = g_asm.labels[i];
        ConsolePrintf("%10" PRId64 "  %-30s ", label.value, label.name.c_str());
        if (!address_in_tape(label.value)) {
            ConsolePrintf("<Address out of range>\r\n");
        } else {
            // The precision stops the print at the end of the tape even when the text there has no
            // NUL.
            int64_t room = g_asm.tape_size - label.value;
            int shown = room < 50 ? static_cast<int>(room) : 50;
            ConsolePrintf("'%.*s'...\r\n", shown, reinterpret_cast<const char*>(g_asm.tape + label.value));
        }
    }
    ClearConsoleAttributes();
    return step(eip);
}

int op_int(asm_instruction* ins, int32_t* eip, double* regs) { return asm_interrupt(ins, eip, regs); }

struct opcode_entry {
    const char* name;
    // Counts the opcode word itself, so 3 means two operands.
    int tokens;
    asm_handler handler;
};

// The position in the table is the opcode's index. LABEL must stay at 0, because opcode_index
// returns 0 for a token ending in ":". The size 43 also appears in opcode_index and opcode_handler
// and must change along with the table. NOP and ORG share op_label, which only steps on.
const opcode_entry kOpcodes[43] = {
    {"LABEL", 1, op_label},
    {"ADD", 3, op_add},
    {"AND", 3, op_bits<'&'>},
    {"CALL", 2, op_call},
    {"CMP", 3, op_cmp},
    {"DB", 3, op_db},
    {"DEC", 2, op_incdec<-1>},
    {"DIV", 3, op_div},
    {"DUMP", 1, op_dump},
    {"END", 1, op_end},
    {"FADD", 3, op_float<'+'>},
    {"FCMP", 3, op_fcmp},
    {"FDIV", 3, op_float<'/'>},
    {"FMOD", 3, op_float<'%'>},
    {"FMUL", 3, op_float<'*'>},
    {"FPOP", 2, op_pop<true>},
    {"FPUSH", 2, op_push<true>},
    {"FSUB", 3, op_float<'-'>},
    {"HALT", 1, op_halt},
    {"INC", 2, op_incdec<1>},
    {"INT", 2, op_int},
    {"JG", 2, op_jg},
    {"JGE", 2, op_jge},
    {"JL", 2, op_jl},
    {"JLE", 2, op_jle},
    {"JMP", 2, op_jmp},
    {"JNZ", 2, op_jnz},
    {"JZ", 2, op_jz},
    {"MOD", 3, op_mod},
    {"MOV", 3, op_mov},
    {"MUL", 3, op_mul},
    {"NOP", 1, op_label},
    {"NOT", 2, op_not},
    {"OR", 3, op_bits<'|'>},
    {"ORG", 2, op_label},
    {"POP", 2, op_pop<false>},
    {"PUSH", 2, op_push<false>},
    {"RET", 1, op_ret},
    {"SHL", 3, op_bits<'<'>},
    {"SHR", 3, op_bits<'>'>},
    {"SUB", 3, op_sub},
    {"TRNC", 3, op_trnc},
    {"XOR", 3, op_bits<'^'>},
};

}  // namespace

// The search starts at 1, so the plain word "LABEL" is unknown and only a trailing ":" makes a
// label. Case is ignored.
int opcode_index(const char* token) {
    if (!token || !*token) return -1;
    if (token[strlen(token) - 1] == ':') return 0;
    for (int i = 1; i < 43; ++i)
        if (strcasecmp(token, kOpcodes[i].name) == 0) return i;
    return -1;
}

// An unknown word gives 0, which no entry in the table uses.
int opcode_token_count(const char* token) {
    int i = opcode_index(token);
    return i < 0 ? 0 : kOpcodes[i].tokens;
}

// The range test lets the -1 of opcode_index be passed straight in; it gives a null handler.
asm_handler opcode_handler(int index) { return index >= 0 && index < 43 ? kOpcodes[index].handler : nullptr; }
